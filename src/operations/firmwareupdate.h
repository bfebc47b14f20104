#pragma once
#include "operations/controlmodel.h"
#include "operations/sessiontexts.h"
#include "firmware/bootloaderengine.h"

#include <QByteArray>
#include <QLocale>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace trovik {

struct AppContext;
class DeviceLink;
class FirmwareImage;

// The firmware updater: the values of its window "Form_Updater" and the update
// run behind the main window's "Updater" button, which loads an image file
// into the logger through its bootloader. Widget-free: the window binds to
// model() and calls set_update_start / set_update_cancel; run() presses Start
// itself. The exchange is the bootloader engine's; its texts and the status
// an outcome leaves (statusText) are this updater's, also for trovikctl.
class FirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    // The image size the progress figure assumes; the logger decides the real end.
    static constexpr int kImageBytes = 16384;

    // How long the run waits for each answer of the bootloader.
    using Limits = BootloaderLimits;

    // How the last run ended.
    enum class Outcome {
        None,         // no run yet, or the file dialog was cancelled
        FileError,    // the image file could not be opened; nothing sent
        Cancelled,    // Cancel before Start; nothing sent
        Rejected,     // no "OK?" to "PRG"
        WrongSize,    // No to loading a file that is not kImageBytes long; nothing sent
        Declined,     // No to the erase question
        Stopped,      // Cancel during the transfer
        TimedOut,     // the logger stopped answering
        FileTooShort, // the logger asked for more bytes than the file holds
        Mismatch,     // checksum mismatch, not repeated
        Completed,    // checksum matched and acknowledged
    };

    explicit FirmwareUpdate(QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    // "Form_Updater": Label1 (status), Label2 (progress), Label3 (warning),
    // But_Start, But_Cancel.
    ControlModel &model() { return m_model; }
    const ControlModel &model() const { return m_model; }

    // An update without the window: the image, and the answers its questions
    // would get.
    struct Request {
        QString imagePath;
        int repeats = 0;             // "Repeat Update" answered Yes this many times, then No
        bool anySize = false;        // an image of another size than kImageBytes is loaded
        bool eraseConfirmed = false; // the erase question is answered Yes; else it is asked
    };

    // The "Updater" button of the main window: the whole update, the image
    // chosen in the file dialog and every question asked.
    void But_Updater_Click(AppContext &ctx);
    // The same with the exchanges on `worker`'s thread: returns once the
    // window waits for Start (or at once when nothing is to be sent); the
    // questions of the run are asked on this thread, and `done` is called
    // here after the end sequence.
    void But_Updater_ClickOn(AppContext &ctx, QObject *worker, std::function<void()> done);
    // The same update on `request`; it starts at once, without Start.
    void run(AppContext &ctx, const Request &request);
    // "Start Update".
    void set_update_start();
    // "Cancel" / "Close".
    void set_update_cancel();

    bool update_start_requested = false;
    bool update_cancel_requested = false;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    bool running() const { return m_running; }
    Outcome outcome() const { return m_outcome; }
    int byteCount() const { return m_count; }
    int checksum() const { return m_checksum; }

    // "Transfer progress: 50%   Chk:12": the share of kImageBytes to one
    // decimal (halves to even), shortest form, the locale's decimal separator.
    static QString progressText(int byteCount, int checksum, const QLocale &locale = QLocale());

    // Status texts of our own (the others are the logger protocol's fixed texts).
    static QString stoppedAnsweringText();
    static QString fileTooShortText();
    static QString fileErrorText(const QString &path, const QString &reason);
    // The question before loading a file of another size than kImageBytes (default No).
    static QString wrongSizeQuestion(qint64 bytes);
    static QString wrongSizeTitle() { return QStringLiteral("Firmware Size"); }
    // The status after No to it: nothing was sent.
    static QString wrongSizeStoppedText(qint64 bytes);
    // Added to the status of an update that failed after the flash was erased.
    static QString bootloaderText();
    // The status (Label1) as an update that reached the logger ended.
    static QString statusText(const FirmwareRun &run);
    // The status while the update is at `step`.
    static QString stepText(BootloaderStep step);
    // Before each pass (default No), and after a checksum mismatch.
    static Notice eraseQuestion();
    static Notice repeatQuestion();
    // The pause after each byte sent for the "TX_latency" text of Setup.
    static int bytePauseMs(const QString &txLatency);

signals:
    // After every accepted byte, and with 0 when a pass starts.
    void progressChanged(int byteCount, int checksum);
    // The run has passed its end sequence.
    void finished(trovik::FirmwareUpdate::Outcome outcome);

private:
    static QString chooseImage(Prompts &prompts, const QString &appFolder);
    void runImage(AppContext &ctx, const QString &path);
    // Opens the image and shows the window waiting for Start; false when
    // the run has ended already (nothing sent).
    bool prepare(AppContext &ctx, const QString &path);
    // After Start or Cancel: false when cancelled (the run has ended).
    bool started(AppContext &ctx);
    void afterStart();
    void finishRun(AppContext &ctx, const FirmwareRun &run);
    void wakeLink();
    bool loadWrongSize(Prompts &prompts, qint64 bytes);
    bool eraseConfirmed(Prompts &prompts);
    bool repeatAfterMismatch(Prompts &prompts);
    void setStatus(const QString &text);
    BootloaderEngine::Events engineEvents(AppContext &ctx);
    static Outcome outcomeOf(FirmwareRun::Outcome run);
    void endSequence(AppContext &ctx, Outcome outcome);

    ControlModel m_model{QStringLiteral("Form_Updater")};
    Limits m_limits;
    bool m_running = false;
    Outcome m_outcome = Outcome::None;
    int m_count = 0;
    int m_checksum = 0;
    int m_pauseMs = 1;
    DeviceLink *m_link = nullptr; // the link of the run now going on
    std::unique_ptr<FirmwareImage> m_image; // the image of the run now going on
    // Cancel as the exchange reads it, also on the exchange thread.
    std::atomic<bool> m_cancel{false};
    // While the window waits for Start with the exchanges to run elsewhere:
    // what Start or Cancel goes on with.
    std::function<void()> m_afterStart;
    // The run now going on answers from a request instead of asking.
    std::optional<Request> m_request;
};

} // namespace trovik
