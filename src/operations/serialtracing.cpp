/*
 * Decides whether and where a connection's serial traffic is recorded. recordInFolder,
 * recordToFile and stop set the mode; wrap then puts a TracingTransport around each new transport,
 * sharing one TraceRecorder with it. In folder mode every wrap opens a new time-stamped file and
 * trims the folder, and identified later renames that file after the logger's serial. In file mode
 * one recorder takes every connection, and the identity is written into it as a note.
 */
#include "operations/serialtracing.h"
#include "settings/devicename.h"

#include "link/tracerecorder.h"
#include "link/tracingtransport.h"
#include "retrieval/downloadplan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace trovik {

SerialTracing::SerialTracing(QString program) : m_program(std::move(program)) {}

SerialTracing::~SerialTracing() = default;

void SerialTracing::recordInFolder(const QString &folder)
{
    // Closes any file of the previous mode; folder mode opens nothing until the next wrap.
    stop();
    m_mode = Mode::Folder;
    m_folder = folder;
}

bool SerialTracing::recordToFile(const QString &path, const QString &port, const QString &command,
                                 QString *error, const QList<QPair<QString, QString>> &extraHeader)
{
    // The previous recorder is closed first, so a failed open leaves tracing off and returns false
    // with the reason in `error`.
    stop();
    auto recorder = std::make_shared<TraceRecorder>();
    TraceRecorder::Header h{m_program, port, command, extraHeader};
    if (!recorder->open(path, h, error))
        return false;
    m_recorder = std::move(recorder);
    m_mode = Mode::File;
    return true;
}

void SerialTracing::stop()
{
    if (m_recorder)
        m_recorder->close();
    m_recorder.reset();
    m_mode = Mode::Off;
}

std::unique_ptr<Transport> SerialTracing::wrap(std::unique_ptr<Transport> transport)
{
    if (!transport || m_mode == Mode::Off)
        return transport;
    if (m_mode == Mode::Folder) {
        // Closes the previous connection's file; its transport may still share the recorder
        // object.
        if (m_recorder)
            m_recorder->close();
        auto recorder = std::make_shared<TraceRecorder>();
        // A file of the same millisecond takes the next one: names stay in
        // age order, which the rotation goes by.
        QDateTime stamp = QDateTime::currentDateTimeUtc();
        QString path = m_folder + fileNameFor(stamp, transport->portName());
        const auto taken = [this](const QDateTime &t) {
            // fileNameFor turns every '_' of the name part into '-', so the first '_' ends the
            // time stamp. Any trace of that millisecond, from any port, counts as taken.
            const QString time = fileNameFor(t, QStringLiteral("port")).section(QLatin1Char('_'), 0, 0);
            return !QDir(m_folder).entryList({time + QStringLiteral("_*.trace")}, QDir::Files).isEmpty();
        };
        // Stepping one millisecond at a time until a name is free keeps names unique and still in
        // time order.
        while (QFileInfo::exists(path) || taken(stamp)) {
            stamp = stamp.addMSecs(1);
            path = m_folder + fileNameFor(stamp, transport->portName());
        }
        TraceRecorder::Header h{m_program, transport->portName(), QString(), {}};
        if (!recorder->open(path, h)) {
            m_recorder.reset();
            return transport; // no trace is no reason to refuse the port
        }
        m_recorder = std::move(recorder);
        // Rotation runs after the new file is open and always spares it, even when it alone
        // exceeds the limits.
        rotate(m_folder, path);
    } else {
        // In file mode recordToFile has already opened the recorder, so each further connection
        // only adds a note naming its port.
        m_recorder->event(SerialTrace::Kind::Note, 0, QStringLiteral("port ") + transport->portName());
    }
    return std::make_unique<TracingTransport>(std::move(transport), m_recorder);
}

QString SerialTracing::identityText(const SettingsImage &image)
{
    const auto &a = image.image_a;
    // The serial is bytes 5 and 6 of block A, high byte first: 3 and 232 give 1000. The hardware
    // version is bytes 1.2 and the software version bytes 3.4.
    return QStringLiteral("serial %1, hardware %2.%3, software %4.%5, name \"%6\"")
        .arg(a[5] * 256 + a[6])
        .arg(a[1])
        .arg(a[2])
        .arg(a[3])
        .arg(a[4])
        .arg(deviceNameOf(a));
}

void SerialTracing::identified(const SettingsImage &image)
{
    // Nothing to record or rename when no trace is open, as after a failed open in folder mode.
    if (!m_recorder || !m_recorder->isOpen())
        return;
    m_recorder->setLogger(identityText(image));
    if (m_mode == Mode::File) {
        m_recorder->event(SerialTrace::Kind::Note, 0, QStringLiteral("logger ") + identityText(image));
        return;
    }
    // "<date-time>_<port>.trace" becomes "<date-time>_<serial>.trace".
    const QFileInfo now(m_recorder->path());
    const QString stamp = now.fileName().section(QLatin1Char('_'), 0, 0);
    const QString serial = QString::number(image.image_a[5] * 256 + image.image_a[6]);
    m_recorder->moveTo(now.absolutePath() + QLatin1Char('/') + stamp + QLatin1Char('_') + serial + QStringLiteral(".trace"));
}

void SerialTracing::note(SerialTrace::Kind kind, const QString &text)
{
    if (m_recorder)
        m_recorder->event(kind, 0, text);
}

QString SerialTracing::currentPath() const
{
    return m_recorder ? m_recorder->path() : QString();
}

QString SerialTracing::fileNameFor(const QDateTime &utc, const QString &who)
{
    QString name = QFileInfo(who).fileName();
    // Only ASCII letters and digits, '-' and '.' are kept: a port "/dev/ttyUSB0" keeps "ttyUSB0",
    // and a space or '_' becomes '-'.
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('-');
    // Without this, an empty port name would leave the file named by its stamp alone.
    if (name.isEmpty())
        name = QStringLiteral("port");
    // Converted to UTC again, so a local time passed in still gives a UTC stamp.
    return utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")) + QLatin1Char('_') + name +
           QStringLiteral(".trace");
}

void SerialTracing::rotate(const QString &folder, const QString &keep, int maxFiles, qint64 maxBytes)
{
    // Names start with the UTC time, so name order is age order.
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.trace")}, QDir::Files, QDir::Name);
    const QString kept = QFileInfo(keep).absoluteFilePath();
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    int count = files.size();
    // Going oldest first, files are removed until both limits are met, skipping `keep`. With 22
    // files under the size limit, the two oldest go. A file that cannot be removed is passed over
    // and still counts toward both limits.
    for (const QFileInfo &f : files) {
        if (count <= maxFiles && total <= maxBytes)
            break;
        if (f.absoluteFilePath() == kept)
            continue;
        if (QFile::remove(f.absoluteFilePath())) {
            --count;
            total -= f.size();
        }
    }
}

} // namespace trovik
