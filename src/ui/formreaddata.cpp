/*
 * Builds the download progress window and fills it while a run reports. The value labels are
 * created by named<> with control names, so ModelBinder::bind can tie them to the Form_ReadData
 * model. The bar and the pages, rate and time-left labels are also set directly by showProgress
 * from each ReadDataProgress. Stop and the frame's close button both emit stopRequested. reset
 * puts the figures back to dashes and runs once at the end of construction, after binding.
 */
#include "ui/formreaddata.h"

#include "operations/controlmodel.h"
#include "operations/readdatastatus.h"
#include "ui/modelbinder.h"
#include "ui/namedwidget.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovik {

// CustomizeWindowHint with only the title and close hints gives a frame without minimize or
// maximize buttons; its close button still arrives in closeEvent.
FormReadData::FormReadData(ControlModel &model, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form_ReadData"));
    setWindowTitle(QStringLiteral("Read Data from Device"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please wait while data is transfered and saved."), this));

    auto *grid = new QGridLayout;
    const std::pair<const char *, const char *> rows[] = {
        {"File Format:", "Text_Format"},
        {"Save to File:", "Text_Filename"},
        {"Datapoints:", "Text_Datapoints"},
        {"Status:", "Text_Status"},
    };
    int row = 0;
    // Each pair puts a caption in column 0 and a named value label in column 1; row counts on past
    // the loop, so after these four rows the source line spans both columns at row 4 and pages,
    // rate and time left follow at rows 5, 6 and 7.
    for (const auto &[caption, name] : rows) {
        grid->addWidget(new QLabel(QLatin1String(caption), this), row, 0, Qt::AlignLeft | Qt::AlignTop);
        auto *value = named<QLabel>(this, QLatin1String(name));
        // Long file names wrap within the 360 pixel minimum and can be selected and copied.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        value->setMinimumWidth(360);
        grid->addWidget(value, row++, 1);
    }
    // Empty unless a run took pages from this computer (or found it could not).
    auto *source = named<QLabel>(this, QStringLiteral("Text_Source"));
    source->setWordWrap(true);
    grid->addWidget(source, row++, 0, 1, 2);
    m_pages = named<QLabel>(this, QStringLiteral("Label_Pages"));
    grid->addWidget(new QLabel(QStringLiteral("Pages:"), this), row, 0);
    grid->addWidget(m_pages, row++, 1);
    m_rate = named<QLabel>(this, QStringLiteral("Label_Rate"));
    grid->addWidget(new QLabel(QStringLiteral("Transfer rate:"), this), row, 0);
    grid->addWidget(m_rate, row++, 1);
    m_left = named<QLabel>(this, QStringLiteral("Label_TimeLeft"));
    grid->addWidget(new QLabel(QStringLiteral("Time left:"), this), row, 0);
    grid->addWidget(m_left, row++, 1);
    layout->addLayout(grid);

    m_bar = named<QProgressBar>(this, QStringLiteral("Progress_Pages"));
    layout->addWidget(m_bar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *stop = named<QPushButton>(this, QStringLiteral("Stop"));
    stop->setText(QStringLiteral("Stop"));
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    connect(stop, &QPushButton::clicked, this, &FormReadData::stopRequested);

    // Binding comes after every named widget exists, since the binder finds them by object name.
    ModelBinder::bind(this, model);
    reset();
}

void FormReadData::reset()
{
    // A range of 0 to 1 at value 0 draws an empty bar; a range of 0 to 0 would make Qt show a busy
    // indicator instead.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_pages->setText(QStringLiteral("-"));
    m_rate->setText(QStringLiteral("-"));
    m_left->setText(QStringLiteral("-"));
}

void FormReadData::showProgress(const ReadDataProgress &p)
{
    // Without an expected page count the bar keeps its last range. The value is clamped: 12 pages
    // done of about 10 expected shows 10, a full bar.
    if (p.pagesExpected > 0) {
        m_bar->setRange(0, p.pagesExpected);
        m_bar->setValue(std::min(p.pagesDone, p.pagesExpected));
    }
    // page counts from zero, so page 0 of about 40 reads "1 of about 40"; a negative page leaves
    // the previous text.
    if (p.page >= 0)
        m_pages->setText(QStringLiteral("%1 of about %2").arg(p.page + 1).arg(p.pagesExpected));
    m_rate->setText(transferRateText(p.bytesPerSecond()));
    m_left->setText(durationText(p.secondsLeft()));
}

void FormReadData::closeEvent(QCloseEvent *event)
{
    // The run closes the window itself once the file is complete.
    event->ignore();
    // The same signal as the Stop button, so the frame asks the run to stop after its page instead
    // of hiding the window.
    emit stopRequested();
}

} // namespace trovik
