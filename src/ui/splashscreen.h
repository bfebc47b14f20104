#pragma once
#include <QWidget>

class QLabel;

namespace trovik {

// The start-up picture: program name, version and the logo.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    void setVersionText(const QString &text);
    QString versionText() const;

private:
    QLabel *m_version;
};

} // namespace trovik
