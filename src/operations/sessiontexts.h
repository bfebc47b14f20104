#pragma once
#include "operations/prompts.h"

#include "device/devicequeries.h"
#include "device/loggersession.h"

#include <QList>
#include <QString>

namespace trovik {

// One message box: what the windows show and the command line prints.
struct Notice
{
    QString text;
    QString title;
    Prompts::Icon icon = Prompts::Icon::None;
};

inline void showNotice(Prompts &prompts, const Notice &notice)
{
    prompts.message(notice.text, notice.title, notice.icon);
}

// --- Connect ---------------------------------------------------------------------------

// The transport factory named no port.
Notice noPortNotice();
// The port did not open; `portError` is what the system said (may be empty).
Notice portNotOpenedNotice(const QString &portError);
// The identification or the settings blocks did not come or were not trusted.
Notice deviceInfoUnreadableNotice();
// Every connect that did not end connected ends with this one.
Notice failedToConnectNotice();
// The repair write of early software went unanswered.
Notice repairFailedNotice();
// The logger's software is newer than this program can write settings for.
Notice unsupportedSoftwareNotice(const QString &updateUrl);

// What a connect shows, in the order the window shows it: for a failed
// connect why it failed, for a good one the warnings about the logger.
QList<Notice> connectNotices(const ConnectOutcome &outcome, const QString &updateUrl);

// --- Status ----------------------------------------------------------------------------

// "Voltage 3.9V / Memory used 12% (8MB)"; empty when the status was not asked.
QString statusLineText(const DeviceQueries::Status &status);
// Shown when the logger's clock and the computer's disagree.
QString clockOutOfSyncText();
// What the window shows of the logger's status, carried from one status read
// to the next: a read that asked nothing, or got no time, leaves a part as it was.
struct StatusShown
{
    bool line = false; // the voltage / memory line
    QString lineText;
    bool clockWarning = false; // clockOutOfSyncText()

    void apply(const DeviceQueries::Status &status);
};

// --- Clock, almanac, port ----------------------------------------------------------------

// "Check T": both clocks' fields, device first, on two lines ("\r\n").
QString clockCheckText(const ClockReading &reading, bool fullClock);
// The question before an almanac acquisition, and the message once it started.
Notice almanacQuestion();
Notice almanacStartedNotice();
// The port went away: `reason` is what the system said, `outcome` what the
// operation kept, `again` what to do next.
Notice portLostNotice(const QString &reason, const QString &outcome, const QString &again);

} // namespace trovik
