/*
 * Builds a test fixture on a HeadlessSession whose transport factory wraps a loopback link to an
 * in-process virtual logger in a RecordingTransport. The wrapper appends every byte the host
 * writes to `written`, passes replies through `replyFilter`, can fail to open with `openError`,
 * and can act as a pulled cable after a number of command lines or bytes. The fixture keeps a
 * guarded pointer to the latest transport so that the pull calls reach the port in use. The
 * program pace is set before the session is built and is put back to real time when the fixture
 * goes.
 */
#include "fakes/devicefixture.h"

#include "operations/programpace.h"
#include "files/eventlog.h"
#include "operations/preferences.h"
#include "fakes/testenv.h"
#include "link/devicelink.h"
#include "demo/loopbacktransport.h"
#include "loggerconfig.h"
#include "virtuallogger.h"

#include <QFile>
#include <QTimer>

#include <utility>

namespace trovik::test {

namespace {
// Passes everything through to the virtual logger and keeps a copy of what
// the host wrote; can refuse to open, and can lose its device (cable pulled).
class RecordingTransport : public Transport
{
public:
    RecordingTransport(std::unique_ptr<Transport> inner, QByteArray &record, QString openError)
        : m_inner(std::move(inner)), m_record(record), m_openError(std::move(openError))
    {
        m_inner->setParent(this); // goes with this one to another thread
        connect(m_inner.get(), &Transport::received, this, [this] {
            // After a pull, replies still arriving from the logger are not announced, as on a real
            // lost device.
            if (!m_gone)
                emit received();
        });
    }
    QString portName() const override { return m_inner->portName(); }
    bool open() override
    {
        // The open error is checked first; a pulled cable wins the message when both apply.
        if (!m_openError.isEmpty() || m_gone) {
            setError(m_gone ? QStringLiteral("device removed") : m_openError);
            return false;
        }
        return m_inner->open();
    }
    bool close() override { return m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool setLineSettings(const QString &s) override { return m_inner->setLineSettings(s); }
    QString lineSettings() const override { return m_inner->lineSettings(); }
    void setPace(Pace pace) override { m_inner->setPace(pace); }
    bool write(const QByteArray &bytes) override
    {
        if (m_gone) {
            setError(QStringLiteral("device removed"));
            return false;
        }
        // The bytes are recorded and written before the pull is counted, so the write that
        // triggers the pull still goes out and returns the inner write's result.
        m_record += bytes;
        const bool ok = m_inner->write(bytes);
        for (char c : bytes) {
            // A command line ends at a "\r\n" pair; m_last carries the previous byte across calls,
            // so a pair split over two writes still counts. -1 disables it. With pullAfter(2), the
            // cable goes at the '\n' of the second command line.
            if (m_last == '\r' && c == '\n' && m_pullAfter > 0 && --m_pullAfter == 0)
                pull();
            // Counts raw bytes: with pullAfterBytes(10) the cable goes at the tenth byte, even in
            // the middle of a write whose rest the inner transport has already taken.
            if (m_pullAfterBytes > 0 && --m_pullAfterBytes == 0)
                pull();
            m_last = c;
        }
        return ok;
    }
    QByteArray readAll() override
    {
        if (m_gone)
            return {};
        const QByteArray bytes = m_inner->readAll();
        // The filter points at the fixture's replyFilter, which may be an empty std::function, so
        // both the pointer and the function are checked.
        return m_filter && *m_filter ? (*m_filter)(bytes) : bytes;
    }
    void setFilter(const std::function<QByteArray(const QByteArray &)> *filter) { m_filter = filter; }

    void pullAfter(int commands) { m_pullAfter = commands; }
    void pullAfterBytes(int bytes) { m_pullAfterBytes = bytes; }
    // Like a USB adapter unplugged: the port reports the loss through the
    // event loop, nothing arrives any more and writes fail.
    void pull()
    {
        if (m_gone)
            return;
        m_gone = true;
        setError(QStringLiteral("device removed"));
        // The lost signal is queued on a zero timer, so listeners hear of it from the event loop
        // rather than inside the caller's write.
        QTimer::singleShot(0, this, [this] { emit lost(); });
    }

private:
    std::unique_ptr<Transport> m_inner;
    QByteArray &m_record;
    QString m_openError;
    bool m_gone = false;
    int m_pullAfter = -1;
    int m_pullAfterBytes = -1;
    char m_last = 0;
    const std::function<QByteArray(const QByteArray &)> *m_filter = nullptr;
};
} // namespace

void DeviceFixture::pullCableAfter(int commands)
{
    // m_transport is a QPointer, null before the first connect or once the link has deleted the
    // port; only this call keeps a count for a port not yet made.
    if (auto *t = static_cast<RecordingTransport *>(m_transport.data()))
        t->pullAfter(commands);
    else
        m_pullAfter = commands; // for the port the next connect opens
}

void DeviceFixture::pullCableAfterBytes(int bytes)
{
    if (auto *t = static_cast<RecordingTransport *>(m_transport.data()))
        t->pullAfterBytes(bytes);
}

void DeviceFixture::pullCable()
{
    if (auto *t = static_cast<RecordingTransport *>(m_transport.data()))
        t->pull();
}

static QString scaledFreshFolder(double timeScale)
{
    // Runs inside m_session's initializer, so the session's link is already created at the scaled
    // pace.
    setProgramPace(Pace(timeScale));
    return freshAppFolder();
}

DeviceFixture::DeviceFixture(const emu::LoggerConfig &config, double timeScale)
    : m_session(scaledFreshFolder(timeScale), m_prompts)
{
    prefs->model().setText("TX_latency", "0");
    ctx.shell = &m_shell;
    logger = LoopbackTransport::makeLogger(config);
    ctx.selectedPort = [] { return QStringLiteral("Virtual logger (demo)"); };
    // Each connect makes a new wrapper and repoints m_transport at it; noPort makes the factory
    // return null.
    ctx.makeTransport = [this](const QString &) -> std::unique_ptr<Transport> {
        if (noPort)
            return nullptr;
        auto t = std::make_unique<RecordingTransport>(std::make_unique<LoopbackTransport>(logger), written, openError);
        m_transport = t.get();
        t->setFilter(&replyFilter);
        // std::exchange consumes the pending count, so it arms only the next port opened.
        if (m_pullAfter > 0)
            t->pullAfter(std::exchange(m_pullAfter, -1));
        return t;
    };
}

DeviceFixture::~DeviceFixture()
{
    // The port is closed while the scaled pace is still in force, then real time comes back for
    // later tests.
    link->closePort();
    setProgramPace(Pace(1.0));
}

QString DeviceFixture::logText() const
{
    QFile f(log->filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace trovik::test
