/*
 * Builds the firmware updater window from labels and buttons named after controls of the
 * FirmwareUpdate model and bound to it. Its buttons only pass flags to the run: Start calls
 * set_update_start, while Cancel and the frame's close button call set_update_cancel. The bar
 * follows progressChanged directly. The window hides on finished only for a Cancelled outcome;
 * after any other outcome it stays up with its texts until the user closes it.
 */
#include "ui/formupdater.h"

#include "operations/firmwareupdate.h"
#include "ui/modelbinder.h"
#include "ui/namedwidget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trovik {

// Qt::Window keeps it a top-level window even if a parent is given.
FormUpdater::FormUpdater(FirmwareUpdate &update, QWidget *parent) : QWidget(parent, Qt::Window), m_update(update)
{
    setObjectName(QStringLiteral("Form_Updater"));
    setWindowTitle(QStringLiteral("Firmware Updater"));

    auto *v = new QVBoxLayout(this);
    auto *status = named<QLabel>(this, QStringLiteral("Label1"));
    status->setWordWrap(true);
    // Room for two lines, so status text wrapping to a second line does not move the rows below.
    status->setMinimumHeight(status->fontMetrics().height() * 2);
    v->addWidget(status);

    auto *progressRow = new QHBoxLayout;
    auto *progress = named<QLabel>(this, QStringLiteral("Label2"));
    // Fixed to the width of the text for kImageBytes - 1 and 255, so the label does not resize as
    // the count grows.
    progress->setMinimumWidth(progress->fontMetrics().horizontalAdvance(
        FirmwareUpdate::progressText(FirmwareUpdate::kImageBytes - 1, 255)));
    progressRow->addWidget(progress);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, FirmwareUpdate::kImageBytes);
    m_bar->setValue(0);
    m_bar->setTextVisible(false); // the text beside it says the figure
    progressRow->addWidget(m_bar, 1);
    v->addLayout(progressRow);

    auto *warning = named<QLabel>(this, QStringLiteral("Label3"));
    warning->setWordWrap(true);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    v->addWidget(warning);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *start = named<QPushButton>(this, QStringLiteral("But_Start"));
    auto *cancel = named<QPushButton>(this, QStringLiteral("But_Cancel"));
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    v->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, [this] { m_update.set_update_start(); });
    connect(cancel, &QPushButton::clicked, this, &FormUpdater::cancelOrClose);
    connect(&m_update, &FirmwareUpdate::progressChanged, this,
            [this](int count, int) { m_bar->setValue(std::min(count, FirmwareUpdate::kImageBytes)); });
    connect(&m_update, &FirmwareUpdate::finished, this, [this](FirmwareUpdate::Outcome outcome) {
        // Cancel before Start: nothing happened, nothing to read.
        if (outcome == FirmwareUpdate::Outcome::Cancelled)
            hide();
    });

    ModelBinder::bind(this, m_update.model());
    setMinimumWidth(460);
}

void FormUpdater::showForRun()
{
    show();
    raise();
    activateWindow();
}

void FormUpdater::cancelOrClose()
{
    // The cancel flag is always set. While a run is active the window stays up and shows the run's
    // end; once no run is active it hides at once.
    m_update.set_update_cancel();
    if (!m_update.running())
        hide();
}

void FormUpdater::closeEvent(QCloseEvent *event)
{
    // Never leave a run waiting behind a hidden window: the frame acts as the button.
    event->ignore();
    // Routed through the button, so the frame obeys the same running check.
    cancelOrClose();
}

} // namespace trovik
