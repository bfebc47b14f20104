#include "operations/writesettings.h"

#include "common/controlmodel.h"
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "controls/firmwaregating.h"
#include "files/preferences.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/readsettings.h"
#include "operations/settingsform.h"
#include "operations/statusline.h"
#include "settings/plausibility.h"
#include "settings/settingsmodel.h"
#include "settings/weeklyscheduler.h"

#include <algorithm>

namespace trovik {

namespace {

using Icon = Prompts::Icon;
const QString kProblem = QStringLiteral("Problem occured");
// A write that did not prove itself runs once more before the failure message.
constexpr int kWriteAttempts = 2;

// One write exchange at a time, with the error flags of the whole run.
class SettingsWriter
{
public:
    explicit SettingsWriter(AppContext &c) : m_c(c), m_link(*c.link) {}

    bool transfer_error = false;
    bool compare_error = false;

    // Empties the buffer, sends, waits once. The reply must hold `positive`
    // and must not hold `negative` (when given). False when it did not.
    bool exchange(const QByteArray &command, const char *positive, const char *negative = nullptr)
    {
        if (!sendOnce(command, positive, negative)) {
            transfer_error = true;
            return false;
        }
        return true;
    }

    // Every byte of the block is sent, also after a failed one. Writing a
    // byte is idempotent, so one whose acknowledgement was lost or garbled is
    // written again, up to kByteTries in all; the read-back proves the result.
    // A "NOK" is the logger's own answer and is not asked again.
    void writeBlock(int base, const SettingsImage::Block &bytes)
    {
        for (int n = 1; n <= 64; ++n) {
            const QByteArray text = writeByteText(base + n - 1, bytes[n]);
            bool written = false;
            for (int attempt = 1; attempt <= kByteTries && !written; ++attempt) {
                if (attempt > 1) {
                    if (!mayRepeat())
                        break;
                    m_c.write_log(QStringLiteral("Repeating %1 - try %2").arg(QString::fromLatin1(text)).arg(attempt));
                }
                written = sendOnce(checkedCommand(text), "WRITE", "NOK");
                if (m_link.rx_buffer.contains("NOK"))
                    break;
            }
            if (!written)
                transfer_error = true;
        }
    }

    // Whether running the write again can help: not once the port refused a
    // byte or went away.
    bool mayRepeat() const { return !m_sendErrorShown && !m_link.portLost(); }

private:
    static constexpr int kByteTries = 3;

    bool sendOnce(const QByteArray &command, const char *positive, const char *negative)
    {
        m_link.discardStaleInput();
        if (!m_link.send_command(command)) {
            // A port that refuses one byte refuses the next as well: say it once.
            if (!m_sendErrorShown)
                m_c.prompts->message(QStringLiteral("Error while sending."), kProblem, Icon::Error);
            m_sendErrorShown = true;
            return false;
        }
        return m_link.wait_reply() == 1 && m_link.rx_buffer.contains(positive)
               && !(negative && m_link.rx_buffer.contains(negative));
    }

    AppContext &m_c;
    DeviceLink &m_link;
    bool m_sendErrorShown = false;
};

bool sameBytes(const SettingsImage::Block &a, const SettingsImage::Block &b)
{
    return std::equal(a.begin() + 1, a.end(), b.begin() + 1);
}

QString versionOf(const SettingsImage::Block &a, int at)
{
    return QString::number(a[at]) + QLatin1Char('.') + QString::number(a[at + 1]);
}

// The clock, both erases, the 128 bytes and the read-back with its compare.
void writeOnce(AppContext &c, SettingsWriter &w)
{
    SettingsImage &img = c.image;
    c.queries->UTCTime();
    const QString sw = c.main->text(QStringLiteral("Text_SW"));
    c.write_log(QStringLiteral("Write time: ") + writeTimeDigits(sw, c.queries->utc));

    w.exchange(timeSetText(sw, c.queries->utc) + "\r\n", "TIMESET");
    if (!w.transfer_error)
        w.exchange(checkedCommand("TE1000"), "ERASE", "NOK");
    if (!w.transfer_error)
        w.exchange(checkedCommand("TE1080"), "ERASE", "NOK");
    if (!w.transfer_error)
        w.writeBlock(0x1000, img.write_a);
    if (!w.transfer_error)
        w.writeBlock(0x1080, img.write_b);

    // Read back in every case: the message says whether the device holds the settings.
    if (!read_settings_checked(c) || !settings_read_trusted(c)) {
        w.transfer_error = true;
    } else if (!sameBytes(img.write_a, img.image_a) || !sameBytes(img.write_b, img.image_b)) {
        w.compare_error = true;
        w.transfer_error = true;
    }
}

// Steps from the encoding to the outcome message; the first read already succeeded.
void writeAndCompare(AppContext &c, SettingsWriter &w)
{
    SettingsImage &img = c.image;
    const bool keep = c.keepDeviceSpecifics && c.keepDeviceSpecifics();
    encode_settings(*c.settings, img, {c.admin_mode, c.batch_state != BatchState::Idle, keep});

    c.write_log(QStringLiteral("Write Device Serial: #") + QString::number(img.write_a[5] * 256 + img.write_a[6]));
    c.write_log(QStringLiteral("Write Device HW: ") + versionOf(img.write_a, 1));
    c.write_log(QStringLiteral("Write Device SW: ") + versionOf(img.write_a, 3));

    // The write proves itself by the read-back, so a run that lost an
    // acknowledgement or read back something else may simply run again.
    for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
        if (attempt > 1) {
            c.write_log(QStringLiteral("Repeating Write Settings - try %1").arg(attempt));
            w.transfer_error = false;
            w.compare_error = false;
        }
        writeOnce(c, w);
        if (!w.transfer_error || !w.mayRepeat())
            break;
    }
    c.write_log(QStringLiteral("Write settings A: ") + blockDigits(img.write_a));
    c.write_log(QStringLiteral("Write settings B: ") + blockDigits(img.write_b));

    if (!w.transfer_error) {
        if (c.batch_state != BatchState::Running)
            c.prompts->message(QStringLiteral("Device successfully configured."), QStringLiteral("Success!"),
                               Icon::Information);
        c.write_log(QStringLiteral("Write settings successfully"));
    } else if (w.compare_error) {
        c.prompts->message(QStringLiteral("Compare failed. Try again."), kProblem, Icon::Error);
        c.write_log(QStringLiteral("Write settings compare failed"));
    } else {
        c.prompts->message(QStringLiteral("Positive response missing. Try again."), kProblem, Icon::Error);
        c.write_log(QStringLiteral("Write settings postive response missing"));
    }
}

} // namespace

QByteArray timeSetText(const QString &sw, const UtcClockFields &u)
{
    QByteArray t("TS");
    const bool fine = versionAtLeast(sw, "3.1");
    const int values[] = {u.year, u.month, u.day, u.hour, fine ? u.minute : u.slot16, u.second};
    for (int i = 0; i < (fine ? 6 : 5); ++i)
        t.append(static_cast<char>(values[i] + 30));
    return t;
}

QString writeTimeDigits(const QString &sw, const UtcClockFields &u)
{
    QString s;
    auto add = [&s](int v) { s += QString::number(v); };
    if (versionBelow(sw, "3.1")) {
        for (int v : {u.year + 2015 - 2000, u.month, u.day, u.hour, u.slot16})
            add(v);
    } else {
        for (int v : {u.year, u.month, u.day, u.hour, u.minute, u.second})
            add(v);
    }
    return s;
}

QByteArray checkedCommand(const QByteArray &text)
{
    return text + static_cast<char>(xor_crc(text)) + "\r\n";
}

QByteArray writeByteText(int address, int value)
{
    return "TW" + hexAddress(address).toLatin1() + QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

void But_WriteSet_Click(AppContext &c)
{
    ControlModel &m = *c.main;
    SettingsModel &s = *c.settings;
    DeviceQueries &q = *c.queries;

    // Options the logger's software lacks are switched off before checking and encoding.
    if (!c.admin_mode) {
        const GatingTargets targets{c.main, &s.config(), c.prefs ? &c.prefs->model() : nullptr};
        c.page_read_mode = apply_firmware_gating(
            {m.text(QStringLiteral("Text_SW")), c.admin_mode, c.identity_ok, q.id_bytes[3]}, targets);
    }

    q.UTCTime();
    const double today = dayNumber(q.utc.year + 2015 - 2000, q.utc.month, q.utc.day);
    const int plausibility = c.admin_mode ? 0 : plausibility_state(s, today);
    if (plausibility != 0) {
        c.prompts->message(plausibilityMessage(plausibility));
        return;
    }

    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(false);
    c.link->idle_poll = false;
    SettingsWriter writer(c);
    if (c.showWaitWindow)
        c.showWaitWindow(true);

    // The two stops before any write count as failures, so a batch run never
    // reports settings as written that were not.
    bool stopped = true;
    if (m.checked(QStringLiteral("Check_Schedul")) && WeeklyScheduler::activeCells(m) == 0) {
        c.prompts->message(QStringLiteral("Scheduler enabled but no active time window set. Either disable "
                                          "scheduler or select active time windows."),
                           QStringLiteral("Please check!"), Icon::Error);
    } else if (!read_settings_checked(c) || !settings_read_trusted(c)) {
        // Unchecked blocks would put a shifted identity and factory bytes back.
        c.prompts->message(QStringLiteral("Positive response missing. Try again."), kProblem, Icon::Error);
    } else {
        stopped = false;
        writeAndCompare(c, writer);
    }

    if (c.showWaitWindow)
        c.showWaitWindow(false);
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(true);
    if (!writer.transfer_error && !stopped)
        c.operation_ok = true;
    refresh_status(q, m, m.text(QStringLiteral("Text_SW")), c.identity_ok);
    c.link->idle_poll = true;
    handle_port_lost(c);
}

} // namespace trovik
