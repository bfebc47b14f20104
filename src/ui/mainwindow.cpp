/*
 * Builds the main window: a fixed-size form centred in a scroll area, with a left column of
 * connection, device, status, command and tool widgets and a right column whose layout holds the
 * settings widgets. Widgets carry object names, and button(), the status-label loop and the Alt
 * shortcuts look them up by those names. bindAll ties every child widget to the ControlModel
 * through ModelBinder, once per widget. The logo's clicks come through the event filter as
 * logoClicked, and a close asks the `closing` callback first unless the window is exiting.
 */
#include "ui/mainwindow.h"
#include "ui/namedwidget.h"

#include "operations/controlmodel.h"
#include "ui/logo.h"
#include "ui/modelbinder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace trovik {

// Every name here must be a push button the constructor creates before the shortcut loop, because
// that loop hands the found button straight to a lambda that dereferences it.
const std::vector<std::pair<const char *, Qt::Key>> MainWindow::kButtonKeys = {
    {"But_Connect", Qt::Key_C},    {"But_Scan", Qt::Key_F},      {"But_ReadSet", Qt::Key_R},
    {"But_WriteSet", Qt::Key_W},   {"But_ReadData", Qt::Key_D},  {"But_ViewTrack", Qt::Key_V},
    {"But_EraseData", Qt::Key_E},  {"But_Check_Time", Qt::Key_T}, {"But_Default", Qt::Key_L},
    {"But_Advance", Qt::Key_A},    {"But_LoadSet", Qt::Key_O},   {"But_SaveSet", Qt::Key_S},
    {"But_Estimate", Qt::Key_B},   {"But_Setup", Qt::Key_U},     {"But_Batch", Qt::Key_M},
    {"But_Exit", Qt::Key_X},
};

MainWindow::MainWindow(ControlModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("hauptform"));
    // Everything is laid out inside this form, not in the window itself, and sizeHint reads the
    // form's own hint.
    m_form = makeScrollingForm();
    auto *top = new QHBoxLayout(m_form);
    top->setContentsMargins(6, 6, 6, 6);

    auto *leftWidget = new QWidget(m_form);
    // A fixed width keeps the left column the same size whatever the right column holds.
    leftWidget->setFixedWidth(270);
    auto *left = new QVBoxLayout(leftWidget);
    left->setContentsMargins(0, 0, 0, 0);
    top->addWidget(leftWidget);

    // Port and connection.
    auto *port = new QGroupBox(QStringLiteral("Connection"), leftWidget);
    auto *portLayout = new QGridLayout(port);
    m_combo = named<QComboBox>(port, "Combo1");
    m_combo->setPlaceholderText(QStringLiteral("COM-Port"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(12);
    portLayout->addWidget(m_combo, 0, 0, 1, 3);
    portLayout->addWidget(named<QPushButton>(port, "But_Scan"), 1, 0);
    portLayout->addWidget(named<QPushButton>(port, "But_Connect"), 1, 1);
    auto *lamp = named<QLabel>(port, "Shape1");
    lamp->setFixedSize(18, 18);
    lamp->setToolTip(QStringLiteral("Receive activity"));
    portLayout->addWidget(lamp, 1, 2);
    left->addWidget(port);

    // Device identity.
    auto *identity = new QGroupBox(QStringLiteral("Device"), leftWidget);
    auto *idLayout = new QGridLayout(identity);
    idLayout->addWidget(new QLabel(QStringLiteral("HW"), identity), 0, 0);
    auto *hw = named<QLineEdit>(identity, "Text_HW");
    hw->setMaximumWidth(60);
    idLayout->addWidget(hw, 0, 1);
    idLayout->addWidget(new QLabel(QStringLiteral("SW"), identity), 0, 2);
    auto *sw = named<QLineEdit>(identity, "Text_SW");
    sw->setMaximumWidth(60);
    idLayout->addWidget(sw, 0, 3);
    idLayout->addWidget(named<QLabel>(identity, "Label_Serial"), 1, 0);
    idLayout->addWidget(named<QLineEdit>(identity, "Text_Ser"), 1, 1, 1, 2);
    auto *inc = named<QPushButton>(identity, "But_Incserial");
    inc->setMaximumWidth(30);
    idLayout->addWidget(inc, 1, 3);
    idLayout->addWidget(named<QLabel>(identity, "Label_DevName"), 2, 0, 1, 4);
    idLayout->addWidget(named<QLineEdit>(identity, "Text_DevName"), 3, 0, 1, 4);
    left->addWidget(identity);

    // Device status.
    for (const char *name : {"Label_memvolt", "Label_devicetime", "Label_Admin"}) {
        auto *label = named<QLabel>(leftWidget, name);
        label->setWordWrap(true);
        left->addWidget(label);
    }
    // The status lines come and go with the connection: their room stays, so
    // the buttons below do not move.
    for (const char *name : {"Label_memvolt", "Label_devicetime"}) {
        // findChild searches all descendants of the window, so it finds the labels even though
        // their parent is leftWidget.
        auto *label = findChild<QLabel *>(QLatin1String(name));
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }

    // Device commands.
    auto *commands = new QGroupBox(QStringLiteral("Device Commands"), leftWidget);
    auto *cmdLayout = new QGridLayout(commands);
    int i = 0;
    for (const char *name : {"But_ReadSet", "But_WriteSet", "But_ReadData", "But_ViewTrack", "But_EraseData",
                             "But_Check_Time", "But_GPS", "But_Unbrick", "But_Updater", "But_camera"}) {
        auto *b = named<QPushButton>(commands, name);
        // Buttons shown only for some loggers or modes keep their room.
        QSizePolicy policy = b->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        b->setSizePolicy(policy);
        // Two buttons per row: the fifth name (i = 4) goes to row 2, column 0, and the sixth (i =
        // 5) to row 2, column 1.
        cmdLayout->addWidget(b, i / 2, i % 2);
        ++i;
    }
    left->addWidget(commands);

    // Settings editing and application.
    auto *tools = new QGroupBox(QStringLiteral("Settings and Tools"), leftWidget);
    auto *toolLayout = new QGridLayout(tools);
    i = 0;
    for (const char *name : {"But_Default", "But_Advance", "But_LoadSet", "But_SaveSet",
                             "But_Estimate", "But_Setup", "But_Batch", "But_Exit"}) {
        toolLayout->addWidget(named<QPushButton>(tools, name), i / 2, i % 2);
        ++i;
    }
    auto *about = new QPushButton(QStringLiteral("About..."), leftWidget);
    about->setObjectName(QStringLiteral("But_About"));
    about->setToolTip(QStringLiteral("Version, licence and where the files are (F1)"));
    connect(about, &QPushButton::clicked, this, &MainWindow::aboutRequested);
    // F1 clicks the About button, so it reaches aboutRequested through the same clicked connection
    // as a mouse press.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, about, &QPushButton::click);
    left->addWidget(tools);
    left->addStretch(1);

    // Alt and a letter press the main buttons; the captions stay as they are.
    for (const auto &[name, key] : kButtonKeys) {
        QPushButton *b = button(QLatin1String(name));
        auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        connect(shortcut, &QShortcut::activated, b, [b] {
            // A hidden or disabled button is not pressed by its shortcut; animateClick shows the
            // press and then emits clicked as a mouse click would.
            if (b->isVisible() && b->isEnabled())
                b->animateClick();
        });
    }

    auto *logo = named<QLabel>(leftWidget, "Image2");
    // Opaque on the window's own colour: some platforms show a pixmap's
    // transparent parts as black.
    QPixmap logoPixmap(64, 64);
    // The fill must come before the painter draws the logo, since the logo's transparent parts let
    // this colour show through.
    logoPixmap.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&logoPixmap);
        painter.drawPixmap(0, 0, trovikLogo(64));
    }
    logo->setPixmap(logoPixmap);
    logo->setAlignment(Qt::AlignCenter);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setToolTip(QStringLiteral("Trovik GPS"));
    // Clicks on the logo are caught in eventFilter, which turns a mouse release into logoClicked.
    logo->installEventFilter(this);
    // "About..." beside the logo, which shows the splash window.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(about, 0, Qt::AlignBottom);
    bottom->addWidget(logo, 1);
    left->addLayout(bottom);

    auto *right = new QWidget(m_form);
    m_settingsArea = new QVBoxLayout(right);
    m_settingsArea->setContentsMargins(0, 0, 0, 0);
    top->addWidget(right, 1);

    // Runs after every widget exists. Widgets added later need another call, which binds only the
    // new ones.
    bindAll();
}

QWidget *MainWindow::makeScrollingForm()
{
    // The form keeps its own size: on a small screen the window scrolls over
    // it, on a large one it stands in the middle of the window.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("MainScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the canvas grows to fill the viewport, and the stretch rows and
    // columns around the form centre it. When the viewport is smaller than the form, scroll bars
    // appear instead.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *canvas = new QWidget;
    auto *centring = new QGridLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(canvas);
    form->setObjectName(QStringLiteral("MainForm"));
    form->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Cell (1,1) sits between stretching rows 0 and 2 and columns 0 and 2, which share the spare
    // room equally.
    centring->addWidget(form, 1, 1);
    centring->setRowStretch(0, 1);
    centring->setRowStretch(2, 1);
    centring->setColumnStretch(0, 1);
    centring->setColumnStretch(2, 1);
    scroll->setWidget(canvas);
    return form;
}

void MainWindow::bindAll()
{
    // Binding twice would double the connections: bind each widget once.
    for (QWidget *w : findChildren<QWidget *>()) {
        // The property marks a widget as bound, so a second bindAll skips it.
        if (w->property("trovikBound").toBool())
            continue;
        w->setProperty("trovikBound", true);
        ModelBinder::bindWidget(w, m_model);
    }
}

QSize MainWindow::sizeHint() const
{
    QSize size = m_form->sizeHint();
    // Caps the hint at the screen's free area: a 900x700 form on a screen with 1280x600 available
    // gives 900x600, and the scroll area covers the rest.
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableSize());
    return size;
}

QSize MainWindow::minimumSizeHint() const
{
    // Room for the connection and the first commands; the rest scrolls.
    return {480, 320};
}

QPushButton *MainWindow::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release on the logo is handled, and returning true consumes it. Every other event
    // goes on to the base class.
    if (watched->objectName() == QLatin1String("Image2") && event->type() == QEvent::MouseButtonRelease) {
        emit logoClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // While exiting, the window closes without asking. Otherwise a set `closing` callback that
    // returns false keeps the window open, and no callback lets the close go ahead. frameClosed is
    // emitted only on a close that was not part of exiting.
    if (!m_exiting) {
        if (closing && !closing()) {
            event->ignore();
            return;
        }
        emit frameClosed();
    }
    event->accept();
}

} // namespace trovik
