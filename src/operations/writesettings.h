#pragma once
#include "device/settingscommands.h"
#include "device/settingsengine.h"
#include "operations/sessiontexts.h"
#include "settings/settingsimage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace trovik {

struct AppContext;
struct UtcClockFields;

// How a "Write Settings" ended.
struct WriteSettingsRun
{
    bool checked = false;    // the settings passed the checks (false: nothing was sent)
    bool blocksRead = false; // the logger's blocks were read before the write
    SettingsWriteResult result;
    bool portLost = false; // the port went away during the run
    // Written and read back equal, the logger still there.
    bool ok() const { return checked && blocksRead && result.ok() && !portLost; }
};

// "Write Settings": checks the settings for plausibility, sets the logger's
// clock, erases and rewrites settings blocks A and B byte by byte, reads
// everything back and compares. Shows one outcome message (no success box in a
// batch run). Every path after the checks ends with the window enabled,
// "Please Wait" hidden and the idle poll back on.
WriteSettingsRun But_WriteSet_Click(AppContext &ctx);
// The same for the window: the checks run here, the blocks are read,
// written and read back on the thread of `worker` (the link goes there for
// them and comes back), and every message and event log line of the way
// comes to this thread as it happens. Returns once the checks are done and
// the exchanges have started (at once when a check stops the write); `done`
// is called on this thread at the end.
void But_WriteSet_ClickOn(AppContext &ctx, QObject *worker, std::function<void(const WriteSettingsRun &)> done);

// What a settings write shows and logs, the same in the window and on the
// command line.

// Before the blocks go out: the serial number, hardware and software written.
QStringList writeIdentityLines(const SettingsImage::Block &writeA);
// The event-log line of an event of the write; empty for the port refusing a
// byte, which shows sendRefusedNotice() instead.
QString writeEventLine(const SettingsWriteEvent &event, const QString &softwareText);
Notice sendRefusedNotice();
// After the write, whatever came of it: the two blocks as sent.
QStringList writtenBlockLines(const SettingsImage::Block &writeA, const SettingsImage::Block &writeB);
// How the write ended: the message (a batch run leaves out the success box)
// and the event-log line.
struct WriteResultTexts
{
    Notice notice;
    QString logLine;
};
WriteResultTexts writeResultTexts(SettingsWriteResult::Outcome outcome);
// The blocks read before the write did not come or were not trusted.
Notice writeNoAnswerNotice();
// The scheduler is on without an active hour: nothing is written.
QString schedulerWithoutHoursText();

// Write Settings' refusal of a name the logger cannot store.
QString deviceNameRefusedText(const QString &name, const QString &unstorable);

// The "Write time: " digits of the time timeSetText sends, numbers written without separators.
QString writeTimeDigits(const QString &softwareText, const UtcClockFields &utc);

} // namespace trovik
