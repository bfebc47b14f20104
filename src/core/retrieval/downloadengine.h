#pragma once
#include "retrieval/downloadplan.h"
#include "retrieval/storedpages.h"

#include <QByteArray>
#include <QHash>

#include <functional>

namespace trovik {

class DeviceLink;

// What one download asks of the logger.
struct DownloadOptions {
    DownloadPlan plan;             // record geometry and what the records hold
    bool pageReadMode = true;      // whole pages with "XB"; false: every record with "XR"
    bool confirmEveryPage = false; // read every page twice (records without a check byte)
    int lastPage = 0;              // pages 0 up to and including this one are visited
    qint32 memUsed = 0;            // the MEM reply's used and total pages (0: unknown)
    qint32 memTotal = 0;
    // Pages of earlier downloads of this logger. When set and not empty,
    // page 0 and the last stored page are read again; when both agree, the
    // pages between come from here and the read goes on behind them.
    const StoredPages *stored = nullptr;
};

// How a download's page loop ended and what it took.
struct DownloadResult {
    enum class Outcome {
        Complete,  // every page up to the last one, or up to the end of the data
        Stopped,   // the stop request skipped the remaining pages
        ReadError, // a record failed a fourth time in a row (errorPage)
        PortLost,  // the port went away during the read
    };
    Outcome outcome = Outcome::Complete;
    qint64 datapoints = 0;    // non-empty records handed over
    int pagesDone = 0;        // pages gone through (from the logger or the store)
    int pagesFromLogger = 0;  // pages requested from the logger
    int pagesFromStore = 0;   // pages taken from the stored ones
    int failures = 0;         // failed record attempts, all pages together
    int errorPage = -1;       // the page of the read error
    bool fromStore = false;   // the stored pages agreed and were used
    bool memoryChanged = false; // they did not: every page was read
    // Every whole page gone through, page 0 on: what a store can keep.
    StoredPages pages;

    bool readError() const { return outcome == Outcome::ReadError || outcome == Outcome::PortLost; }
};

// The logger's data download: the line speed raise ("BDHI"/"BDH2"/"BDH3",
// "BDOK") and its return ("BDLO"), pages read whole ("XB") or record by
// record ("XR"), checked, repeated up to three times, confirmed by a second
// read near a noisy page, and the end of the data found by a run of erased
// records. Shows nothing and writes no file: the caller hears of each step
// through `Events` and gets every non-empty record in order.
class DownloadEngine
{
public:
    enum class Event {
        RaisingSpeed,      // the speed raise starts
        SpeedRaised,       // the logger answered at the new speed
        SpeedRaiseFailed,  // it did not: back at 9600, one second follows
        PageStarted,       // a page is requested from the logger (page)
        PageReplyRejected, // the page reply did not check out: record by record (page)
        Retry,             // a record attempt failed (page, tries so far)
        MemoryChanged,     // the stored pages no longer match: every page is read
        PageDone,          // a page's records were handed over (page)
    };
    struct Events {
        std::function<void(Event, int page, int tries)> event;
        std::function<void(const quint8 *data)> record; // a non-empty record, record_length bytes
        std::function<bool()> stopRequested;
    };

    DownloadEngine(DeviceLink &link, const DownloadOptions &options, Events events);

    // Holds the idle chatter clear for the run; raises the line speed (Setup
    // speed index 0, 1, 2) unless `raise` is false. True when the logger
    // confirmed the new speed.
    bool begin(bool raise, int speedIndex);
    // The page loop.
    DownloadResult readPages();
    // "BDLO" and the line back at 9600, whether or not the speed was raised;
    // nothing when the run chose to stay at 9600 (keepLowSpeed).
    void finish();
    // The run stays at 9600: begin() raises nothing and finish() has nothing
    // to return from. For reads so short that the speed change would cost
    // more than it saves; should the stored pages turn out not to match, the
    // speed is raised then after all.
    void keepLowSpeed() { m_keepLowSpeed = true; }
    bool keptLowSpeed() const { return m_keepLowSpeed; }
    // The idle chatter clear runs again.
    void release();

    const DownloadOptions &options() const { return m_options; }
    // The stored pages to check and take (see DownloadOptions::stored), when
    // they are known only once the run has begun.
    void setStored(const StoredPages *stored) { m_options.stored = stored; }

    // The tallies of the run so far (the result of readPages() when it returned).
    const DownloadResult &result() const { return m_result; }

private:
    static constexpr int kMaxRecordsPerPage = 13;
    struct PageRecord {
        quint8 data[kLongRecordBytes] = {};
        bool empty = false;
    };

    bool raiseSpeed(int speedIndex);
    void checkStoredPages();
    bool newDataEnds(int page, const QByteArray &pageData) const;
    void readPage(int page, QByteArray &pageData);
    void takeRecords(const QByteArray &pageData);
    bool readRecord(const QByteArray &address, int r, bool pageMode, const QByteArray &pageReply,
                    qsizetype &pagePos, quint8 *data, bool &empty);
    bool requestPage(const QByteArray &address, QByteArray &reply);
    bool failedAttempt(int page);
    bool needsConfirmation(int page) const;
    int confirmPage(int page, const QByteArray &address);
    bool stopRequested() const { return m_events.stopRequested && m_events.stopRequested(); }
    void emitEvent(Event e, int page = -1, int tries = 0) const
    {
        if (m_events.event)
            m_events.event(e, page, tries);
    }

    DeviceLink &m_link;
    DownloadOptions m_options;
    Events m_events;
    DownloadResult m_result;

    bool m_readError = false;
    bool m_keepLowSpeed = false;
    bool m_raiseWanted = false;
    int m_speedIndex = 2;
    int m_retryCount = 0;
    int m_emptyRun = 0;
    PageRecord m_pageRecords[kMaxRecordsPerPage];
    // The last page on which the line showed an error (a rejected page reply,
    // a failed record, a second read that disagreed).
    int m_lastNoisyPage;
    // Pages read ahead for the check of the stored pages.
    QHash<int, QByteArray> m_readAhead;
};

} // namespace trovik
