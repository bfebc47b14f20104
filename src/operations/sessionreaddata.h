#pragma once
#include "operations/readdata.h"
#include "operations/readdatastatus.h"
#include "operations/sessiontexts.h"

#include "device/loggersession.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QSaveFile;

namespace trovik {

class Preferences;
class RecordExporter;

// The Setup options of a Read Data run as they stand once a logger of this
// identity is connected: a logger that cannot read pages reads record by
// record, and one that does not report its used memory is read whole.
ReadDataOptions readDataOptionsFor(const Preferences &preferences, const Identity &identity);

// The question a slow read asked for meets where the logger can read pages.
Notice fastReadQuestion();
// Whether the run reads whole pages: the logger's capability, unless the
// options ask for single records; `askFastRead` answers fastReadQuestion().
bool readsPages(const ReadDataOptions &options, const Capabilities &capabilities,
                const std::function<bool(const Notice &)> &askFastRead);

// Ends a download's export file: its footer, what the format left out, then
// flushed and committed. False with `result.fileError` set when the file could
// not be written; the old file of that name, if any, is still there.
bool finishExportFile(RecordExporter &exporter, QSaveFile &file, ReadDataResult &result);

// How a Read Data run on a session ended, beside its ReadDataResult.
struct SessionReadDataEnd
{
    ReadDataResult result;
    DownloadOutcome download;
    bool ok = false; // no read or file error: the file holds what the run was asked for
    // Set when the port went away during the read: what the file kept, for
    // the message that says the logger was disconnected.
    QString lostOutcome;
};

// "Read Data" on a connected session into `fileName`, chosen already: the
// same file, page store, event log lines and progress as the window's run.
// The old file of that name is replaced only when the run ends.
struct SessionReadData
{
    QString appFolder;                    // where the page store lives
    ReadDataOptions options;
    bool pageReads = true;                // see readsPages()
    QString fileName;
    // On the thread that called start(): the progress, and the event log's lines.
    std::function<void(const ReadDataProgress &)> progress;
    std::function<void(const QString &)> log;

    // Returns at once; `done` is called on `context`'s thread (the caller's)
    // when the run has ended. The session must stay until then.
    void start(LoggerSession &session, const ConnectOutcome &connection, QObject *context,
               std::function<void(const SessionReadDataEnd &)> done) const;
};

} // namespace trovik
