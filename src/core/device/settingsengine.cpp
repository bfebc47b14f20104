#include "device/settingsengine.h"
#include "device/firmwareversion.h"

#include "common/textnum.h"
#include "device/settingscommands.h"
#include "link/devicelink.h"
#include "settings/loggersettings.h"

#include <algorithm>

namespace trovik {

namespace {
QString versionOf(const SettingsImage::Block &a, int at)
{
    return QString::number(a[at]) + QLatin1Char('.') + QString::number(a[at + 1]);
}

// The first byte (1..64) where the blocks differ; 0 when they are the same.
int firstDifference(const SettingsImage::Block &a, const SettingsImage::Block &b)
{
    const auto at = std::mismatch(a.begin() + 1, a.end(), b.begin() + 1);
    return at.first == a.end() ? 0 : int(at.first - a.begin());
}
} // namespace

// The error flags of one write, over its repeats.
struct SettingsEngine::Run
{
    const WriteEvents &events;
    bool transfer_error = false;
    bool compare_error = false;
    bool sendRefused = false;
    char mismatchBlock = 0;
    int mismatchByte = 0;

    void tell(SettingsWriteEvent e) const
    {
        if (events)
            events(e);
    }
};

bool SettingsEngine::readBlocks(SettingsImage &image)
{
    return m_queries.read_settings_memory(
        image, m_options.loggerSoftwareKnown && versionAtLeast(m_options.loggerSoftware, "3.0"));
}

bool SettingsEngine::blocksTrusted(const SettingsImage &image) const
{
    return m_queries.settingsBlocksCheckedFor(versionOf(image.image_a, 3))
           && (!m_options.loggerSoftwareKnown || m_queries.settingsBlocksCheckedFor(m_options.loggerSoftware));
}

SettingsReadResult SettingsEngine::read(SettingsImage &image)
{
    SettingsReadResult r;
    if (!readBlocks(image))
        return r;
    r.identityAsked = true;
    r.identity_ok = m_queries.Device_ID();
    if (r.identity_ok)
        apply_identity_override(image.image_a, m_queries.id_bytes[2], m_queries.id_bytes[4]);
    r.outcome = blocksTrusted(image) ? SettingsReadResult::Outcome::Read : SettingsReadResult::Outcome::Untrusted;
    return r;
}

SettingsWriteResult SettingsEngine::write(SettingsImage &image, const QString &softwareText, const WriteEvents &events)
{
    Run run{events};
    SettingsWriteResult r;
    // The write proves itself by the read-back, so a run that lost an
    // acknowledgement or read back something else may simply run again.
    for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
        if (attempt > 1) {
            run.tell({SettingsWriteEvent::Kind::WriteRepeated, attempt, {}, {}});
            run.transfer_error = false;
            run.compare_error = false;
            run.mismatchBlock = 0;
            run.mismatchByte = 0;
        }
        r.attempts = attempt;
        writeOnce(image, softwareText, run);
        if (!run.transfer_error || !mayRepeat(run))
            break;
    }
    r.sendRefused = run.sendRefused;
    r.mismatchBlock = run.mismatchBlock;
    r.mismatchByte = run.mismatchByte;
    if (!run.transfer_error)
        r.outcome = SettingsWriteResult::Outcome::Written;
    else if (run.compare_error)
        r.outcome = SettingsWriteResult::Outcome::CompareMismatch;
    else
        r.outcome = SettingsWriteResult::Outcome::NoAnswer;
    return r;
}

void SettingsEngine::writeOnce(SettingsImage &img, const QString &sw, Run &run)
{
    m_queries.UTCTime();
    run.tell({SettingsWriteEvent::Kind::ClockSet, 0, {}, m_queries.utc});

    exchange(run, timeSetText(sw, m_queries.utc) + "\r\n", "TIMESET");
    if (!run.transfer_error)
        exchange(run, checkedCommand("TE1000"), "ERASE", "NOK");
    if (!run.transfer_error)
        exchange(run, checkedCommand("TE1080"), "ERASE", "NOK");
    if (!run.transfer_error)
        writeBlock(run, 0x1000, img.write_a);
    if (!run.transfer_error)
        writeBlock(run, 0x1080, img.write_b);

    // Read back in every case: the outcome says whether the device holds the settings.
    if (!readBlocks(img) || !blocksTrusted(img)) {
        run.transfer_error = true;
        return;
    }
    const int a = firstDifference(img.write_a, img.image_a);
    const int b = a ? 0 : firstDifference(img.write_b, img.image_b);
    if (a || b) {
        run.compare_error = true;
        run.transfer_error = true;
        run.mismatchBlock = a ? 'A' : 'B';
        run.mismatchByte = a ? a : b;
    }
}

bool SettingsEngine::exchange(Run &run, const QByteArray &command, const char *positive, const char *negative)
{
    if (!sendOnce(run, command, positive, negative)) {
        run.transfer_error = true;
        return false;
    }
    return true;
}

// Every byte of the block is sent, also after a failed one. Writing a byte is
// idempotent, so one whose acknowledgement was lost or garbled is written
// again, up to kByteTries in all; the read-back proves the result. A "NOK" is
// the logger's own answer and is not asked again.
void SettingsEngine::writeBlock(Run &run, int base, const SettingsImage::Block &bytes)
{
    DeviceLink &link = m_queries.link();
    for (int n = 1; n <= 64; ++n) {
        const QByteArray text = writeByteText(base + n - 1, bytes[n]);
        bool written = false;
        for (int attempt = 1; attempt <= kByteTries && !written; ++attempt) {
            if (attempt > 1) {
                if (!mayRepeat(run))
                    break;
                run.tell({SettingsWriteEvent::Kind::ByteRepeated, attempt, text, {}});
            }
            written = sendOnce(run, checkedCommand(text), "WRITE", "NOK");
            if (link.receivedContains("NOK"))
                break;
        }
        if (!written)
            run.transfer_error = true;
    }
}

// Whether running the write again can help: not once the port refused a
// byte or went away.
bool SettingsEngine::mayRepeat(const Run &run) const
{
    return !run.sendRefused && !m_queries.link().portLost();
}

// Empties the buffer, sends, waits once. The reply must hold `positive` and
// must not hold `negative` (when given).
bool SettingsEngine::sendOnce(Run &run, const QByteArray &command, const char *positive, const char *negative)
{
    DeviceLink &link = m_queries.link();
    link.discardStaleInput();
    if (!link.send_command(command)) {
        // A port that refuses one byte refuses the next as well: say it once.
        if (!run.sendRefused)
            run.tell({SettingsWriteEvent::Kind::SendRefused, 0, command, {}});
        run.sendRefused = true;
        return false;
    }
    return link.wait_reply() == 1 && link.receivedContains(positive)
           && !(negative && link.receivedContains(negative));
}

} // namespace trovik
