#include "retrieval/downloadengine.h"

#include "common/textnum.h"
#include "link/devicelink.h"
#include "retrieval/pagescanner.h"

#include <QList>

namespace trovik {

namespace {

struct SpeedStep {
    const char *command;
    const char *lineSettings;
};
// Setup's "Speed" option index 0, 1, 2.
constexpr SpeedStep kSpeeds[] = {
    {"BDHI\r\n", "38400,N,8,1"},
    {"BDH2\r\n", "57600,N,8,1"},
    {"BDH3\r\n", "115200,N,8,1"},
};
constexpr const char *kLowSpeed = "9600,N,8,1";
// A page this close after one that showed an error is read twice: the XOR
// check byte cannot see two changes that cancel, and a line that has just
// changed bytes may well do so again.
constexpr int kNoisyPages = 3;

} // namespace

DownloadEngine::DownloadEngine(DeviceLink &link, const DownloadOptions &options, Events events)
    : m_link(link), m_options(options), m_events(std::move(events)), m_lastNoisyPage(-kNoisyPages - 1)
{
    m_result.pages = StoredPages(options.plan.record_length, options.plan.records_per_page);
}

bool DownloadEngine::begin(bool raise, int speedIndex)
{
    m_link.idle_poll = false;
    m_link.stopIdleTimer();
    m_raiseWanted = raise;
    m_speedIndex = speedIndex;
    if (!raise || m_keepLowSpeed)
        return false;
    return raiseSpeed(speedIndex);
}

bool DownloadEngine::raiseSpeed(int speedIndex)
{
    emitEvent(Event::RaisingSpeed);
    const SpeedStep &speed = kSpeeds[speedIndex >= 0 && speedIndex < 3 ? speedIndex : 2];

    m_link.setLineSettings(QLatin1String(kLowSpeed));
    m_link.discardStaleInput();
    m_link.send_command(speed.command);
    m_link.waitSeconds(2); // these pauses end at once when the port goes away

    m_link.setLineSettings(QLatin1String(speed.lineSettings));
    m_link.discardStaleInput();
    m_link.send_command("BDOK\r\n");
    m_link.waitSeconds(1);
    const int answered = m_link.wait_reply();
    if (answered == 1 && m_link.received().contains("TRDY")) {
        emitEvent(Event::SpeedRaised);
        return true;
    }
    m_link.setLineSettings(QLatin1String(kLowSpeed));
    emitEvent(Event::SpeedRaiseFailed);
    m_link.waitSeconds(1);
    return false;
}

void DownloadEngine::finish()
{
    if (m_keepLowSpeed)
        return;
    m_link.discardStaleInput();
    m_link.send_command("BDLO\r\n");
    m_link.waitSeconds(2);
    m_link.setLineSettings(QLatin1String(kLowSpeed));
}

void DownloadEngine::release()
{
    m_link.idle_poll = true;
    m_link.startIdleTimer();
}

DownloadResult DownloadEngine::readPages()
{
    const StoredPages *stored = m_options.stored;
    checkStoredPages();
    // Only a stop that left pages unread makes the download a stopped one.
    bool stoppedEarly = false;
    for (int page = 0; page <= m_options.lastPage; ++page) {
        // Once one of these holds every later page is skipped; pages already
        // at hand (read for the check of the stored pages, or stored and
        // found current) are still taken.
        const bool fromStore = m_result.fromStore && page < stored->pageCount() - 1;
        const bool atHand = m_readAhead.contains(page) || fromStore;
        if (m_emptyRun >= kEmptyRunLimit)
            break;
        if ((stopRequested() || m_readError) && !atHand) {
            stoppedEarly = !m_readError;
            break;
        }
        QByteArray pageData;
        if (m_readAhead.contains(page)) {
            pageData = m_readAhead.take(page);
        } else if (fromStore) {
            pageData = stored->page(page);
            ++m_result.pagesFromStore;
        } else {
            readPage(page, pageData);
        }
        takeRecords(pageData);
        if (pageData.size() == m_result.pages.pageBytes())
            m_result.pages.append(pageData);
        m_result.pagesDone = page + 1;
        emitEvent(Event::PageDone, page);
        if (newDataEnds(page, pageData))
            break;
    }
    if (m_readError)
        m_result.outcome = m_link.portLost() ? DownloadResult::Outcome::PortLost : DownloadResult::Outcome::ReadError;
    else if (stoppedEarly)
        m_result.outcome = DownloadResult::Outcome::Stopped;
    return m_result;
}

// When pages of this logger are stored, page 0 and the last stored page are
// read again. When both agree with the store, the pages between them come
// from the store and the run goes on behind the last one; otherwise the
// memory was erased or rewritten since, and every page is read.
void DownloadEngine::checkStoredPages()
{
    const StoredPages *stored = m_options.stored;
    if (!stored || stored->isEmpty())
        return;
    const int last = stored->pageCount() - 1;
    const qint32 used = m_options.memUsed;
    // A logger that counts fewer used pages than were stored holds other data.
    bool agree = last <= m_options.lastPage && !(m_options.memTotal > 0 && used < last);
    for (const int page : {0, last}) {
        if (!agree || m_readAhead.contains(page))
            continue;
        if (stopRequested())
            return;
        QByteArray pageData;
        readPage(page, pageData);
        m_readAhead.insert(page, pageData);
        if (m_readError)
            return; // the page loop takes what was read and reports the error
        agree = stored->agrees(page, pageData);
    }
    if (agree) {
        m_result.fromStore = true;
        return;
    }
    if (last > 0)
        m_readAhead.remove(last); // read again in its turn
    m_result.memoryChanged = true;
    emitEvent(Event::MemoryChanged);
    // The run stayed at 9600 for a few new pages; every page is a long read.
    if (m_keepLowSpeed && m_raiseWanted) {
        m_keepLowSpeed = false;
        raiseSpeed(m_speedIndex);
    }
}

// Behind the stored pages the logger's data ends in the first page that ends
// in erased memory, once the used pages of the MEM reply are reached: the
// logger fills its memory in order, and may count a partly filled page or not.
// A full last page is therefore followed by one more. With the use unknown the
// run of empty records ends the run, as in a full read.
bool DownloadEngine::newDataEnds(int page, const QByteArray &pageData) const
{
    if (!m_result.fromStore || page < m_options.stored->pageCount() - 1 || m_options.memTotal <= 0)
        return false;
    const int n = m_options.plan.record_length;
    return page >= m_options.memUsed - 1 && pageData.size() == m_result.pages.pageBytes()
           && isEmptyRecord(pageData.constData() + pageData.size() - n, n);
}

// Hands the records of a page over: erased ones only count towards the end
// of the data.
void DownloadEngine::takeRecords(const QByteArray &pageData)
{
    const int n = m_options.plan.record_length;
    for (qsizetype at = 0; at + n <= pageData.size(); at += n) {
        const char *data = pageData.constData() + at;
        if (isEmptyRecord(data, n)) {
            ++m_emptyRun;
            continue;
        }
        m_emptyRun = 0;
        ++m_result.datapoints;
        if (m_events.record)
            m_events.record(reinterpret_cast<const quint8 *>(data));
    }
}

bool DownloadEngine::requestPage(const QByteArray &address, QByteArray &reply)
{
    m_link.discardStaleInput();
    m_link.send_command("XB" + address + "\r\n");
    const int arrived = m_link.wait_page();
    reply = m_link.received();
    return arrived == 1
           && pageReplyAccepted(reply, address, m_options.plan.record_length, m_options.plan.records_per_page);
}

bool DownloadEngine::failedAttempt(int page)
{
    m_lastNoisyPage = page;
    ++m_retryCount;
    ++m_result.failures;
    if (m_retryCount > 3) {
        m_readError = true;
        m_result.errorPage = page;
    }
    emitEvent(Event::Retry, page, m_retryCount);
    return m_readError;
}

bool DownloadEngine::needsConfirmation(int page) const
{
    return m_options.confirmEveryPage || page - m_lastNoisyPage <= kNoisyPages;
}

int DownloadEngine::confirmPage(int page, const QByteArray &address)
{
    const int n = m_options.plan.records_per_page;
    const int length = m_options.plan.record_length;
    auto bytesOf = [length](const quint8 *data) {
        return QByteArray(reinterpret_cast<const char *>(data), length);
    };
    // Every read of each record so far; one that a later read repeats byte
    // for byte is taken.
    QList<QByteArray> reads[kMaxRecordsPerPage];
    bool confirmed[kMaxRecordsPerPage] = {};
    for (int r = 0; r < n; ++r)
        reads[r] << bytesOf(m_pageRecords[r].data);

    PageRecord second;
    if (m_options.pageReadMode) {
        // One page request confirms every record it repeats.
        QByteArray reply;
        if (requestPage(address, reply)) {
            qsizetype pos = 0;
            for (int r = 0; r < n; ++r) {
                if (!readRecord(address, r, true, reply, pos, second.data, second.empty))
                    break;
                confirmed[r] = reads[r].first() == bytesOf(second.data);
                if (!confirmed[r])
                    reads[r] << bytesOf(second.data);
            }
        } else {
            m_lastNoisyPage = page;
        }
    }

    int kept = 0;
    for (int r = 0; r < n && !m_readError; ++r) {
        m_retryCount = 0;
        if (!confirmed[r] && reads[r].size() > 1 && failedAttempt(page)) // the two reads disagreed
            break;
        while (!confirmed[r]) {
            qsizetype unused = 0;
            if (readRecord(address, r, false, {}, unused, second.data, second.empty)) {
                const QByteArray bytes = bytesOf(second.data);
                if (reads[r].contains(bytes)) {
                    m_pageRecords[r] = second;
                    confirmed[r] = true;
                    break;
                }
                reads[r] << bytes;
            }
            if (failedAttempt(page))
                break;
        }
        if (!confirmed[r])
            break;
        m_retryCount = 0;
        kept = r + 1;
    }
    return kept;
}

// One page from the logger, with a page request or record by record, as the
// data bytes of its records in order; fewer records when a read error ends it.
// Pages near a noisy one (or every page, when asked) are confirmed by a
// second read before they count.
void DownloadEngine::readPage(int page, QByteArray &pageData)
{
    ++m_result.pagesFromLogger;
    emitEvent(Event::PageStarted, page);

    const QByteArray address = hexAddress(page).toLatin1();
    bool pageMode = false;
    QByteArray pageReply;
    if (m_options.pageReadMode) {
        pageMode = requestPage(address, pageReply);
        if (!pageMode) {
            emitEvent(Event::PageReplyRejected, page);
            m_readError = false;
            m_lastNoisyPage = page;
        }
    }

    qsizetype pagePos = 0;
    int accepted = 0;
    for (int r = 0; r < m_options.plan.records_per_page && !m_readError; ++r) {
        while (true) {
            PageRecord &record = m_pageRecords[r];
            if (readRecord(address, r, pageMode, pageReply, pagePos, record.data, record.empty)) {
                m_retryCount = 0;
                ++accepted;
                break;
            }
            // Parsing the same page reply again cannot give another
            // answer: the next attempts, and the rest of the page, ask
            // for single records.
            pageMode = false;
            if (failedAttempt(page))
                break;
        }
    }
    // A page that ended in an error keeps the records before the failed
    // one, as they came: the run reports the error either way.
    const int kept = m_readError || !needsConfirmation(page) ? accepted : confirmPage(page, address);
    for (int r = 0; r < kept; ++r)
        pageData.append(reinterpret_cast<const char *>(m_pageRecords[r].data), m_options.plan.record_length);
}

bool DownloadEngine::readRecord(const QByteArray &address, int r, bool pageMode, const QByteArray &pageReply,
                                qsizetype &pagePos, quint8 *data, bool &empty)
{
    const RecordFraming framing = m_options.plan.framing();
    QByteArrayView text;
    if (pageMode) {
        if (!nextPageRecordText(pageReply, pagePos, framing, text))
            return false;
    } else {
        const QByteArray slot = QByteArray::number(r, 16).toUpper();
        m_link.discardStaleInput();
        m_link.send_command("XR" + address + slot + "\r\n");
        if (m_link.wait_page() != 1)
            return false;
        const QByteArray &rx = m_link.received();
        const qsizetype at = rx.indexOf(address + "," + slot);
        if (at < 0)
            return false;
        // The record is the one behind its own address: a late answer to an
        // earlier request may stand before it in the buffer.
        text = QByteArrayView(rx).sliced(at);
    }
    const RecordVerdict verdict = parseRecordText(text, framing, data);
    if (pageMode && verdict != RecordVerdict::Failed) {
        // The piece up to the next ">XX" must be this one record: a marker
        // lost on the way would hand over two records as one, and the second
        // would be skipped without a word.
        const qsizetype close = text.indexOf('<') + 1 + framing.recordLength + (framing.checksumPresent ? 1 : 0);
        if (close != text.size() - 1)
            return false;
    }
    empty = verdict == RecordVerdict::Empty;
    return verdict != RecordVerdict::Failed;
}

} // namespace trovik
