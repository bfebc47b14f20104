#pragma once
#include "retrieval/downloadengine.h"
#include "track/datachecks.h"

#include <QString>
#include <QStringList>

namespace trovik {

// Where a Read Data run stands, reported on every status change and after
// every page: the progress window and the command line show it.
struct ReadDataProgress {
    QString status;            // Text_Status
    int page = -1;             // page being read; -1 before the first
    int pagesDone = 0;         // pages finished
    int pagesExpected = 0;     // pages the run is expected to read
    qint64 datapoints = 0;     // records written so far
    qint64 bytesReceived = 0;  // since the first page request
    double seconds = 0;        // since the first page request

    // Received bytes per second; 0 before there is anything to tell.
    double bytesPerSecond() const { return seconds > 0 ? bytesReceived / seconds : 0; }
    // Estimated seconds until the last expected page; -1 while unknown.
    double secondsLeft() const
    {
        if (pagesDone <= 0 || pagesExpected <= pagesDone)
            return pagesDone > 0 ? 0 : -1;
        return seconds / pagesDone * (pagesExpected - pagesDone);
    }
};

// What the last Read Data run left: batch mode reports it, the command line
// prints it.
struct ReadDataResult {
    qint64 datapoint_count = 0; // records handed to the decoder
    QString fileName;           // the chosen file, empty when the run ended before choosing
    bool fileWritten = false;   // the file now holds this run's records
    bool stopped = false;       // Stop ended the run before the end of the memory
    bool ok = false;            // read without an error (to the end, or to Stop), the logger still there
    QString fileError;          // why the file could not be written, when it could not
    qint64 leftOutStatus = 0;   // status records the format left out and counted (Movebank)
    qint64 leftOutUntimed = 0;  // fixes left out for a stamp that names no real moment
    // "Only new data": pages requested from the logger and pages taken from
    // the store of an earlier download; memoryChanged when the store no
    // longer matched the logger and every page was read.
    bool newOnly = false;
    int pagesFromLogger = 0;
    int pagesFromStore = 0;
    bool memoryChanged = false;
    // Little enough was new to read it all at 9600 baud, without the speed change.
    bool speedKept = false;
    // The data checks the run flagged its fixes with, and what they flagged.
    DataCheckSettings checks = DataCheckSettings::none();
    CheckCounts checkCounts;
};

// The progress window's status line at a step of the download; `readError`
// with PageDone: the page failed. Empty for a step that leaves it as it is.
QString readDataStatusText(DownloadEngine::Event event, int page, int tries, bool readError = false);

// What a read cut short by a pulled cable kept, for the message that says so.
QString readEndedEarlyText(bool fileWritten, qint64 datapoints, const QString &fileName);
// A read that failed with the logger still there.
QString readDataErrorText();

// The line a stopped read adds to its end message, in the window, in a batch
// run and on the command line.
QString stoppedReadText();
// The event log's line of a read stopped by the user.
QString stoppedReadLogLine(qint64 datapoints);

// The lines the end message adds for the data checks: "Flagged fixes (kept
// in the file): 3", then one line per rule that is on. Empty when the checks
// are off.
QStringList flaggedFixesLines(const DataCheckSettings &checks, const CheckCounts &counts);

// "12 of 2101 pages read from the logger, 2089 from this computer".
QString pagesSourceText(int fromLogger, int fromStore);

// "950 B/s", "11.2 kB/s"; "-" before anything arrived.
QString transferRateText(double bytesPerSecond);
// "0:42", "12:05", "1:02:03"; "-" while unknown.
QString durationText(double seconds);

} // namespace trovik
