#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

namespace trovik {

class ControlModel;
struct ReadDataProgress;

// "Read Data from Device": the modeless progress window of a download. Its
// value labels are bound to the Form_ReadData model; the bar, the transfer
// rate and the time left follow the run's progress reports. "Stop" (and the
// window frame) ask the run to end after the page it is reading.
class FormReadData : public QWidget
{
    Q_OBJECT
public:
    explicit FormReadData(ControlModel &model, QWidget *parent = nullptr);

    void showProgress(const ReadDataProgress &progress);
    // Empties the bar and the figures for a new run.
    void reset();

signals:
    void stopRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_pages = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_left = nullptr;
};

} // namespace trovik
