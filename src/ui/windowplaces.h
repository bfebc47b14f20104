#pragma once
#include <QString>

class QWidget;

namespace trovik {

// Where the user left each window, kept from one run to the next in
// "windows.ini" in the application folder: size, place and whether it was
// maximised, as the window system gives them (Qt puts a window that would
// come back off every screen onto one again).
class WindowPlaces
{
public:
    // The folder whose windows.ini is read and written; until it is set,
    // windows open where they would anyway and nothing is kept.
    static void setFolder(const QString &folder);
    static QString filePath();

    // Brings `window` back where it was when it is first shown, and keeps its
    // place each time it is hidden or closed. `key` names it in the file.
    static void remember(QWidget *window, const QString &key);
    // The same at once, for a window about to be shown (the main window).
    static bool restore(QWidget *window, const QString &key);
    static void keep(QWidget *window, const QString &key);
};

} // namespace trovik
