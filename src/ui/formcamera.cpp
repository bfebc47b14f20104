/*
 * Builds the camera settings window and lets it disable the main window while it is open. It holds
 * three mode radio buttons named as items of "Cam_Option1", the photo count and video time fields,
 * and a Close button, all bound to the settings' camera model. But_camera_Click disables the main
 * window through the callback and shows the window. Close and the frame's close both end in
 * But_Cam_Close_Click, which enables the main window again and hides.
 */
#include "ui/formcamera.h"

#include "operations/settingsmodel.h"
#include "ui/modelbinder.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trovik {

FormCamera::FormCamera(SettingsModel &settings, std::function<void(bool)> setMainWindowEnabled, QWidget *parent)
    : QWidget(parent, Qt::Window), m_setMainWindowEnabled(std::move(setMainWindowEnabled))
{
    setObjectName(QStringLiteral("Form_Camera"));
    setWindowTitle(QStringLiteral("Camera Settings"));

    auto *v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto *mode = new QGroupBox(QStringLiteral("Mode"), this);
    auto *ml = new QHBoxLayout(mode);
    // The three buttons share the group box as parent, so Qt keeps them mutually exclusive.
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(mode);
        r->setObjectName(ControlModel::item(QStringLiteral("Cam_Option1"), i));
        ml->addWidget(r);
    }
    v->addWidget(mode);

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Number of photos per event"), this), 0, 0);
    auto *count = new QLineEdit(this);
    count->setObjectName(QStringLiteral("cam_phot_count"));
    count->setFixedWidth(64);
    g->addWidget(count, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Recording duration"), this), 1, 0);
    auto *duration = new QLineEdit(this);
    duration->setObjectName(QStringLiteral("cam_vid_time"));
    duration->setFixedWidth(64);
    g->addWidget(duration, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("s"), this), 1, 2);
    v->addLayout(g);

    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("But_Cam_Close"));
    connect(close, &QPushButton::clicked, this, &FormCamera::But_Cam_Close_Click);
    v->addWidget(close, 0, Qt::AlignRight);

    ModelBinder::bind(this, settings.camera());
}

void FormCamera::But_camera_Click()
{
    // The callback may be empty; then only the window is shown.
    if (m_setMainWindowEnabled)
        m_setMainWindowEnabled(false);
    show();
    raise();
    activateWindow();
}

void FormCamera::But_Cam_Close_Click()
{
    if (m_setMainWindowEnabled)
        m_setMainWindowEnabled(true);
    hide();
}

void FormCamera::closeEvent(QCloseEvent *event)
{
    // The frame's close is the same way back as "Close": never leave the main window disabled.
    event->ignore();
    // When the window is already hidden, the callback is not called again.
    if (isVisible())
        But_Cam_Close_Click();
}

} // namespace trovik
