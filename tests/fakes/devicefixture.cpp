#include "fakes/devicefixture.h"

#include "common/waits.h"
#include "files/eventlog.h"
#include "files/preferences.h"
#include "fakes/testenv.h"
#include "link/devicelink.h"
#include "link/loopbacktransport.h"
#include "loggerconfig.h"
#include "virtuallogger.h"

#include <QFile>

namespace trovik::test {

namespace {
// Passes everything through to the virtual logger and keeps a copy of what
// the host wrote; can refuse to open.
class RecordingTransport : public Transport
{
public:
    RecordingTransport(std::unique_ptr<Transport> inner, QByteArray &record, QString openError)
        : m_inner(std::move(inner)), m_record(record), m_openError(std::move(openError))
    {
        connect(m_inner.get(), &Transport::received, this, &Transport::received);
    }
    QString portName() const override { return m_inner->portName(); }
    bool open() override
    {
        if (!m_openError.isEmpty()) {
            setError(m_openError);
            return false;
        }
        return m_inner->open();
    }
    bool close() override { return m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool setLineSettings(const QString &s) override { return m_inner->setLineSettings(s); }
    QString lineSettings() const override { return m_inner->lineSettings(); }
    bool write(const QByteArray &bytes) override
    {
        m_record += bytes;
        return m_inner->write(bytes);
    }
    QByteArray readAll() override { return m_inner->readAll(); }

private:
    std::unique_ptr<Transport> m_inner;
    QByteArray &m_record;
    QString m_openError;
};
} // namespace

static QString scaledFreshFolder(double timeScale)
{
    TimeScale::set(timeScale);
    return freshAppFolder();
}

DeviceFixture::DeviceFixture(const emu::LoggerConfig &config, double timeScale)
    : m_session(scaledFreshFolder(timeScale), m_prompts)
{
    prefs->model().setText("TX_latency", "0");
    logger = LoopbackTransport::makeLogger(config);
    ctx.selectedPort = [] { return QStringLiteral("Virtual logger (demo)"); };
    ctx.makeTransport = [this](const QString &) -> std::unique_ptr<Transport> {
        if (noPort)
            return nullptr;
        return std::make_unique<RecordingTransport>(std::make_unique<LoopbackTransport>(logger), written, openError);
    };
}

DeviceFixture::~DeviceFixture()
{
    link->closePort();
    TimeScale::set(1.0);
}

QString DeviceFixture::logText() const
{
    QFile f(log->filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace trovik::test
