/*
 * Builds a frameless splash window that stays on top of other windows: the logo, the program name
 * in 26 pt bold, and a version line that callers fill through setVersionText and read back with
 * versionText.
 */
#include "ui/splashscreen.h"

#include "ui/logo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace trovik {

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("splashscreen"));
    setStyleSheet(QStringLiteral("background: white;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(trovikLogo(140));
    image->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(QStringLiteral("Trovik GPS"), this);
    name->setObjectName(QStringLiteral("Label1"));
    name->setAlignment(Qt::AlignCenter);
    QFont f = name->font();
    f.setPointSize(26);
    f.setBold(true);
    name->setFont(f);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Version"));
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    layout->addWidget(name);
    layout->addWidget(m_version);
    // Fixes the size to the layout's preferred size but at least 360 x 280 px, each side grown on
    // its own: a 300 x 400 hint gives 360 x 400.
    setFixedSize(sizeHint().expandedTo(QSize(360, 280)));
}

void SplashScreen::setVersionText(const QString &text)
{
    m_version->setText(text);
}

QString SplashScreen::versionText() const
{
    return m_version->text();
}

} // namespace trovik
