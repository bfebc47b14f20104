#pragma once
#include "retrieval/bytesink.h"
#include "retrieval/exportcontext.h"
#include "retrieval/exportoptions.h"
#include "retrieval/logrecord.h"

class QIODevice;

namespace trovik {

// One export format: the head before the first record, the line(s) of each
// decoded record and the tail after the last one, every line ended by CR LF.
// Output is buffered; call flush() before closing or committing the device.
class ExportWriter
{
public:
    ExportWriter(QIODevice *device, const ExportContext &context);
    virtual ~ExportWriter();

    virtual void writeHeader() = 0;
    // `options` are those the record was decoded with (status records follow
    // the "Position + Status Info" choice where the format writes them at all).
    virtual void writeRecord(const LogRecord &record, const ExportOptions &options) = 0;
    virtual void writeFooter() {}

    // Records a format leaves out on purpose and counts for its user.
    struct LeftOut {
        qint64 status = 0;  // device events
        qint64 untimed = 0; // fixes whose stamp names no real moment
    };
    virtual LeftOut leftOut() const { return {}; }

    bool flush() { return m_out.flush(); }
    bool hasError() const { return m_out.hasError(); }
    QString errorString() const { return m_out.errorString(); }
    const ExportContext &context() const { return m_context; }

protected:
    // Room one record's line(s) can take at most (every field text full).
    static constexpr qsizetype kMaxLineBytes = 1024;

    // The column titles of CSV and TXT; each title after the first starts with a blank.
    void writeColumnLine(char separator);

    ByteSink m_out;
    ExportContext m_context;
};

} // namespace trovik
