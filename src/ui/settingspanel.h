#pragma once
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLineEdit;

namespace trovik {

class ControlModel;
class SettingsModel;

// The main window's settings editor: intervals, energy options, date groups,
// memory slots and the weekly scheduler grid. Every field carries its control
// name as objectName and is bound to the "hauptform" model; grid clicks go to
// the scheduler. Fits 1060 x 700 px.
class SettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPanel(SettingsModel &settings, QWidget *parent = nullptr);

private:
    QWidget *buildIntervals();
    QWidget *buildEnergy();
    QWidget *buildDates();
    QWidget *buildSlots();
    QWidget *buildScheduler();
    QLineEdit *edit(QWidget *parent, const char *name, int width);
    void bindAll();

    SettingsModel &m_settings;
    ControlModel &m_model;
    QGroupBox *m_slot1 = nullptr;
    QGroupBox *m_slot2 = nullptr;
};

} // namespace trovik
