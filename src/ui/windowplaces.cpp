#include "ui/windowplaces.h"

#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QVariant>
#include <QWidget>

namespace trovik {

namespace {

QString &placesFolder()
{
    static QString folder;
    return folder;
}

// Restores on the first show and keeps the place on every hide.
class PlaceKeeper : public QObject
{
public:
    PlaceKeeper(QWidget *window, const QString &key) : QObject(window), m_key(key) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            // Not twice: a window put back before it was shown stays there.
            if (!window->property("trovikPlaced").toBool())
                WindowPlaces::restore(window, m_key);
        } else if (event->type() == QEvent::Hide && m_restored) {
            WindowPlaces::keep(window, m_key);
        }
        return false;
    }

private:
    QString m_key;
    bool m_restored = false;
};

} // namespace

void WindowPlaces::setFolder(const QString &folder) { placesFolder() = folder; }

QString WindowPlaces::filePath()
{
    return placesFolder().isEmpty() ? QString() : QDir(placesFolder()).filePath(QStringLiteral("windows.ini"));
}

void WindowPlaces::remember(QWidget *window, const QString &key)
{
    if (window)
        window->installEventFilter(new PlaceKeeper(window, key));
}

bool WindowPlaces::restore(QWidget *window, const QString &key)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    const QByteArray geometry = file.value(key + QStringLiteral("/geometry")).toByteArray();
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    // A window that comes back where it was is not centred over its owner again.
    window->setProperty("trovikPlaced", true);
    return true;
}

void WindowPlaces::keep(QWidget *window, const QString &key)
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    QSettings file(path, QSettings::IniFormat);
    file.setValue(key + QStringLiteral("/geometry"), window->saveGeometry());
}

} // namespace trovik
