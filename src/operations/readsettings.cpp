/*
 * Runs the Read Settings button. The window is locked and the idle poll stopped, the settings
 * engine reads the logger's blocks into a copied image, and the window part afterwards copies the
 * image back, decodes it into the fields on success, logs both blocks and restores the window.
 * ReadSettingsJob splits this into begin, exchanges and end, called in that order: either all on
 * one thread, or with the exchanges handed to a worker and the end run afterwards from the
 * callback.
 */
#include "operations/readsettings.h"

#include "common/textnum.h"
#include "device/devicequeries.h"
#include "device/settingsengine.h"
#include "link/devicelink.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/exchangethread.h"
#include "operations/settingsform.h"
#include "operations/statusline.h"

namespace trovik {

namespace {

// How this window's settings reads judge their blocks: by the connected
// logger's software as well while connected outside admin mode.
SettingsReadOptions settingsReadOptions(const AppContext &c)
{
    SettingsReadOptions o;
    // Only with a logger connected and outside admin mode is the logger's software marked as known
    // for judging blocks; the software text is passed either way.
    o.loggerSoftwareKnown = c.logger.connected && !c.admin_mode;
    o.loggerSoftware = c.logger.identity.software.text();
    return o;
}

} // namespace

SettingsExchangeStart::SettingsExchangeStart(const AppContext &c)
    : options(settingsReadOptions(c)), software(c.logger.identity.software.text()),
      identity_ok(c.logger.identity_ok), image(c.logger.image)
{
}

void SettingsExchangeStart::begin(AppContext &c)
{
    c.shell->setMainWindowEnabled(false);
    c.link->idle_poll = false;
    c.shell->showWaitWindow(true);
}

namespace {

// One "Read Settings": the window part before, the exchanges (which may run
// on another thread) and the window part after.
class ReadSettingsJob
{
public:
    explicit ReadSettingsJob(AppContext &c) : c(c), from(c) {}

    void begin() { SettingsExchangeStart::begin(c); }

    void exchanges()
    {
        // Works on the copies held in `from` rather than on c.logger, so apart from c.queries this
        // step leaves the context's state alone.
        result = SettingsEngine(*c.queries, from.options).read(from.image);
        // The identity flag is replaced only when the engine asked for the identity during this
        // read.
        if (result.identityAsked)
            from.identity_ok = result.identity_ok;
        status = c.queries->read_status(from.software, from.identity_ok);
    }

    void end()
    {
        // The image is copied back whatever the result, but the fields are decoded from it only
        // when the read succeeded.
        c.logger.image = from.image;
        if (result.identityAsked)
            c.logger.identity_ok = result.identity_ok;
        if (!result.ok()) {
            c.prompts->message(QStringLiteral("Error while transfering"));
            c.write_log(QStringLiteral("Read settings failed"));
        } else {
            decode_settings(*c.settings, c.logger.image);
            // The saved form of the decoded settings is kept as what the logger now holds.
            c.logger.settingsInLogger = SettingsFileForm::save(*c.settings);
            c.write_log(QStringLiteral("Reading settings A: ") + blockDigits(c.logger.image.image_a));
            c.write_log(QStringLiteral("Reading settings B: ") + blockDigits(c.logger.image.image_b));
        }
        showDeviceStatus(*c.main, status);
        c.shell->showWaitWindow(false);
        c.shell->setMainWindowEnabled(true);
        c.link->idle_poll = true;
        // Called last, once the window and the idle poll are back.
        handle_port_lost(c);
    }

    QObject &home() { return m_home; }

private:
    AppContext &c;
    // Handed to runExchangesOn as the job's object on the caller's side.
    QObject m_home;
    SettingsExchangeStart from;
    SettingsReadResult result;
    DeviceQueries::Status status;
};

} // namespace

void But_ReadSet_Click(AppContext &c)
{
    ReadSettingsJob job(c);
    job.begin();
    job.exchanges();
    job.end();
}

void But_ReadSet_ClickOn(AppContext &c, QObject *worker, std::function<void()> done)
{
    // Shared and captured by both lambdas, so the job outlives this function until its end step
    // has run.
    auto job = std::make_shared<ReadSettingsJob>(c);
    job->begin();
    runExchangesOn(*c.link, worker, job->home(), [job] { job->exchanges(); },
                   [job, done = std::move(done)] {
                       job->end();
                       done();
                   });
}

} // namespace trovik
