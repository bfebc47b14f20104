#pragma once
#include "retrieval/exportwriter.h"
#include "track/datachecks.h"

#include <QByteArray>
#include <QByteArrayView>

namespace trovik {

// CSV for animal-tracking databases such as Movebank: one header line of the
// database's attribute names, then one line per fix, comma-separated, "." as
// decimal point whatever the preferences say, UTF-8, fields quoted where they
// need it (RFC 4180). A column the records of this layout do not carry (speed
// and temperature of a short layout that logs PDOP and TTF instead), and the
// tag and animal columns when the serial or the name is unknown, are left out
// of the file rather than left empty. Status records and fixes whose stamp
// names no real moment are left out and counted. With the data checks on, the
// last column, import-marked-outlier, is TRUE for a fix a check flagged and
// FALSE for every other; the fix itself is written as it is.
class MovebankWriter : public ExportWriter
{
public:
    MovebankWriter(QIODevice *device, const ExportContext &context);
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
    LeftOut leftOut() const override { return m_leftOut; }

    // The text as one CSV field: in double quotes, inner quotes doubled, when
    // it holds a comma, a quote, a line break or leading or trailing blanks.
    static QByteArray csvField(QByteArrayView text);

private:
    bool hasSpeed() const;
    bool hasTemperature() const;

    QByteArray m_tag;        // tag-local-identifier, ready to write
    QByteArray m_individual; // individual-local-identifier, ready to write
    bool m_checked;          // the import-marked-outlier column is written
    DataChecker m_checker;
    qint64 m_eventId = 0;
    LeftOut m_leftOut;
};

} // namespace trovik
