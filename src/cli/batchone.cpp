/*
 * Runs the Batch Mode steps on one port through a CliLogger. Each runOnce resets the batch record.
 * runStep then walks Connect, ReadData, EraseData, WriteSettings and Disconnect in order, running
 * a step only when it was chosen, no earlier step failed and the connection state fits. Each step
 * method returns success; runStep records it, prints the step line and flushes the collected
 * messages and errors to standard error. m_connected and the shown identity fields last across
 * runs, so a later run finds the logger still connected. At the end a report line is appended and
 * the serial may be advanced.
 */
#include "cli/batchone.h"

#include "cli/clilink.h"
#include "cli/command.h"
#include "common/textnum.h"
#include "operations/batchcontrols.h"
#include "operations/batchrun.h"
#include "operations/fleetsettings.h"
#include "operations/loggerstore.h"
#include "operations/maintenance.h"
#include "operations/readdata.h"
#include "operations/sessionreaddata.h"
#include "files/freefilename.h"
#include "retrieval/downloadplan.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>

namespace trovikctl {

using namespace trovik;

OnePortBatch::OnePortBatch(const BatchOptions &options, const QByteArray &settingsFile, const QString &settingsPath)
    : m_options(options), m_settingsFile(settingsFile), m_settingsPath(settingsPath)
{
}

// Messages go out before errors, each folded by messageLines into one line per paragraph. Both
// lists are emptied so the next step reports only its own texts.
void OnePortBatch::flush()
{
    for (const QString &m : m_messages + m_errors)
        errorLines(messageLines({m}));
    m_messages.clear();
    m_errors.clear();
}

bool OnePortBatch::runOnce()
{
    m_running = true;
    // A fresh record per run. The port is stored as given even when empty, because its error text
    // is ignored here.
    m_record = BatchRecord();
    m_record.utc = QDateTime::currentDateTimeUtc();
    QString ignored;
    m_record.port = portEntry(&ignored);
    // If the logger is still connected from the last run, its identity goes into the new record at
    // once.
    noteIdentity();

    // The files are named after the logger: by the command line, else by Setup.
    const ReadDataOptions setup = readDataOptions(m_logger.preferences());
    // Naming given on the command line replaces Setup's naming entirely, even when Setup names the
    // files.
    const bool named = m_options.namingGiven ? m_options.addSerial || m_options.addName
                                             : setup.addSerial || setup.addName;
    // With m_running false every step is skipped, so the logger is left untouched and the run is
    // reported as Failed.
    if (m_options.readData && !named) {
        m_running = false;
        m_messages << QStringLiteral("Reading device data in Batchmode requires to set Option Add Serial or Add "
                                     "Devicename in Setup Dialog.");
    }
    for (int step = 0; step < StepCount; ++step)
        runStep(step);

    // The serial advances only after a run with no failed step, and only when serials are written.
    if (m_running && m_options.autoIncrementSerial && m_options.writeSerial) {
        // 16 bits: the serial after 65535 is 0.
        const qint64 serial = roundHalfEven(leadingNumber(m_options.nextSerial.trimmed()));
        // The quint16 cast wraps the count: a nextSerial of 65535 becomes "0".
        m_options.nextSerial = QString::number(static_cast<quint16>(serial + 1));
    }
    const bool failed = !m_running;
    m_record.outcome = QLatin1String(failed ? BatchStatus::Failed : BatchStatus::Done);
    writeReport();
    flush();
    // Also true when every step that ran succeeded but a chosen step found no logger
    // (m_couldNotRun).
    return failed || m_couldNotRun;
}

void OnePortBatch::runStep(int step)
{
    // A step that was not chosen leaves its result in the record empty.
    if (!m_options.runs(step))
        return;
    // Only Connect runs without a connection; every other step needs one.
    const bool needsConnected = step != Connect;
    // Example: Connect while still connected from the last run has m_connected true and
    // needsConnected false, so it is skipped and recorded as AlreadyConnected.
    if (!m_running || m_connected != needsConnected) {
        // The report tells a Connect that had nothing to do from one that did not run.
        if (step == Connect && m_running && m_connected)
            m_record.results[step] = QLatin1String(BatchStatus::AlreadyConnected);
        out(BatchRun::stepCaption(step) + QStringLiteral(": skipped"));
        // A ticked step that finds no logger while the run is still on could
        // not do what was asked: the run fails. (One skipped after a failed
        // step fails already; Connect on a logger still connected has nothing
        // to do.)
        if (step != Connect && m_running && !m_connected) {
            // This sets runOnce's result without failing the run, so later steps still run.
            m_couldNotRun = true;
            errorLines(QStringLiteral("%1 could not run: no logger is connected (add --connect).")
                           .arg(BatchRun::stepCaption(step)));
        }
        return;
    }
    // The serial about to be written is shown and recorded before the write, and it stays even if
    // the write fails.
    if (step == WriteSettings && m_options.writeSerial)
        m_serialShown = m_options.nextSerial;
    // Called before the step as well, because Disconnect clears m_connected and noteIdentity does
    // nothing after that.
    noteIdentity();
    bool ok = false;
    switch (step) {
    case Connect: ok = connectStep(); break;
    case ReadData: ok = readStep(); break;
    case EraseData: ok = eraseStep(); break;
    case WriteSettings: ok = writeStep(); break;
    case Disconnect: ok = disconnectStep(); break;
    }
    noteIdentity();
    const QString status = QLatin1String(ok ? BatchStatus::Done : BatchStatus::Failed);
    m_record.results[step] = status;
    // A failed step makes the check above skip every later step.
    if (!ok)
        m_running = false;
    flush();
    out(BatchRun::stepCaption(step) + QStringLiteral(": ") + status);
}

void OnePortBatch::noteIdentity()
{
    // Once disconnected, the record keeps the last identity seen.
    if (!m_connected)
        return;
    m_record.serial = m_serialShown;
    m_record.deviceName = m_nameShown;
    m_record.software = m_softwareShown;
}

bool OnePortBatch::portLostAfter(const QString &outcome)
{
    if (!m_logger.session().portLost())
        return false;
    m_errors << portLostNotice(m_logger.session().lostReason(), outcome, againAfterPortLostText()).text;
    // After a loss the logger counts as disconnected, and the failed step makes later steps skip.
    m_logger.disconnect(); // logs the loss
    m_connected = false;
    return true;
}

bool OnePortBatch::connectStep()
{
    QString error;
    const bool connected = m_logger.connect(&error);
    // The messages are kept even when the connect fails, so flush shows why.
    m_messages << m_logger.messages();
    m_errors << m_logger.warnings();
    if (!connected)
        return false;
    m_connected = true;
    const ConnectOutcome &c = m_logger.connection();
    m_serialShown = QString::number(c.found.serial);
    m_nameShown = c.found.name;
    m_softwareShown = c.found.software;
    // Software this program cannot write settings for: connected, but the step failed.
    return c.capabilities.writeSettings;
}

bool OnePortBatch::readStep()
{
    const ConnectOutcome &connection = m_logger.connection();
    SessionReadData run;
    run.appFolder = m_logger.appFolder();
    // Options come from Setup for this logger's identity. Naming from the command line then
    // overrides them.
    run.options = readDataOptionsFor(m_logger.preferences(), connection.identity);
    if (m_options.namingGiven) {
        run.options.addSerial = m_options.addSerial;
        run.options.addName = m_options.addName;
    }
    // Questions about reading pages are asked on the terminal; an empty answer means no.
    run.pageReads = readsPages(run.options, connection.capabilities,
                               [](const Notice &question) { return askOnTerminal(question, false); });
    // The prefix comes from the first settings block, the naming flags and today's UTC date.
    const QString prefix = downloadFilePrefix(connection.image.image_a, run.options.addSerial, run.options.addName,
                                              QDateTime::currentDateTimeUtc().date());
    // A second run on the same day must not replace the first run's file.
    run.fileName = freeFileName(QDir::toNativeSeparators(m_options.folder), prefix, m_options.suffix);
    run.log = [this](const QString &line) { m_logger.log(line); };

    // The nested loop blocks here until the end callback copies the outcome and quits. The loop's
    // scope closes before the result is used.
    SessionReadDataEnd end;
    {
        QEventLoop loop;
        run.start(m_logger.session(), connection, &loop, [&](const SessionReadDataEnd &e) {
            end = e;
            loop.quit();
        });
        loop.exec();
    }
    const ReadDataResult &r = end.result;
    if (!r.fileError.isEmpty())
        m_messages << QStringLiteral("File error occured");
    // A generic read error is added only when the failure was not a port loss, which portLostAfter
    // reports itself.
    if (!end.ok && end.lostOutcome.isEmpty())
        m_messages << readDataErrorText();

    // The read info is recorded whether or not the read succeeded.
    m_record.read = batchReadInfo(r);
    const bool lost = portLostAfter(end.lostOutcome);
    return end.ok && !lost;
}

bool OnePortBatch::eraseStep()
{
    const EraseOutcome e = m_logger.session().erase([this](EraseStep step) {
        if (step == EraseStep::Erasing)
            m_logger.log(QStringLiteral("Data erase start"));
    });
    // The shown status follows the erase outcome either way.
    m_logger.shown.apply(e.status);
    bool ok = true;
    if (e.ok()) {
        // Only now: an unconfirmed erase may have left the data in place.
        clearLoggerStore(m_logger.appFolder(), m_logger.connection().image.image_a,
                         [this](const QString &line) { m_logger.log(line); });
        m_logger.log(QStringLiteral("Data erased successfully"));
    } else {
        m_errors << eraseMessage(e.result).text; // an error box
        m_logger.log(QStringLiteral("Data erase failed"));
        ok = false;
    }
    // portLostAfter is called first, so a lost port is reported and disconnected even when the
    // erase already failed.
    return !portLostAfter() && ok;
}

bool OnePortBatch::writeStep()
{
    const Identity &identity = m_logger.connection().identity;
    // The administrator's run writes the options as the file sets them.
    const FleetSettings settings =
        batchSettingsFromFile(m_settingsFile, identity, m_nameShown, m_options.keepDeviceSpecifics,
                              m_options.writeSerial);
    // Skipped entries of the settings file are printed once per OnePortBatch, not once per run.
    if (!m_skippedReported)
        for (const QString &line : settings.skipped)
            errorLines(m_settingsPath + QLatin1Char(' ') + line);
    m_skippedReported = true;
    // A settings problem fails the step before anything is sent to the logger.
    if (!settings.ok()) {
        m_errors << settings.problem;
        return false;
    }

    WriteSettingsRequest request;
    request.values = settings.values;
    request.keepDeviceSpecifics = m_options.keepDeviceSpecifics;
    // This parses the same way as the increment in runOnce, so the serial written and the serial
    // advanced agree.
    if (m_options.writeSerial)
        request.serial = int(roundHalfEven(leadingNumber(m_options.nextSerial.trimmed())));
    // A batch run shows no success box.
    const WriteSettingsOutcome w = m_logger.writeSettings(request, false, &m_errors, &m_messages);
    // The digest and serialWritten are recorded only on success. serialWritten is read from block
    // A as written.
    if (w.ok()) {
        m_record.settingsSha256 = BatchReport::settingsDigest(w.writtenA, w.writtenB);
        if (m_options.writeSerial)
            m_record.serialWritten = QString::number(blockSerial(w.writtenA));
    }
    // The same order as in eraseStep: a loss is always handled before the result is combined.
    return !portLostAfter() && w.ok();
}

bool OnePortBatch::disconnectStep()
{
    // CliLogger::disconnect also logs a port lost during the run, and it does nothing when already
    // disconnected.
    m_logger.disconnect();
    m_connected = false;
    return true;
}

void OnePortBatch::writeReport()
{
    // The folder is created first so the report can be appended even when nothing was read into
    // it.
    QDir().mkpath(m_options.folder);
    const QString path = QDir(m_options.folder).filePath(QLatin1String(BatchReport::kFileName));
    QString error;
    if (!BatchReport::append(path, m_record, &error))
        m_errors << QStringLiteral("The batch report could not be written to ") + path + QStringLiteral(":\r\n")
                        + error + QStringLiteral("\r\n\r\nChoose another folder with \"Set Folder\".");
}

} // namespace trovikctl
