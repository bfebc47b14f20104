#pragma once
#include <QWidget>

class QProgressBar;

namespace trovik {

class FirmwareUpdate;

// "Firmware Updater": status, progress text with a bar beside it, the warning,
// "Start Update" and "Cancel"/"Close". Modeless and without a parent, so it
// stays usable while the update run keeps the main window disabled. Its
// buttons only set the run's flags; the run itself is FirmwareUpdate.
class FormUpdater : public QWidget
{
    Q_OBJECT
public:
    explicit FormUpdater(FirmwareUpdate &update, QWidget *parent = nullptr);

    // Shown by the run (not modal) and brought to the front.
    void showForRun();
    QProgressBar *progressBar() const { return m_bar; }

protected:
    // The frame's close button: Cancel while the run waits for Start (or
    // during the transfer), Close once the run has ended.
    void closeEvent(QCloseEvent *event) override;

private:
    void cancelOrClose();

    FirmwareUpdate &m_update;
    QProgressBar *m_bar = nullptr;
};

} // namespace trovik
