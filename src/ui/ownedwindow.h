#pragma once

class QWidget;

namespace trovik {

// Makes `window` a window owned by `owner`: the window system keeps it above
// its owner, as with a Qt parent, but it keeps its own enabled state (the
// operations disable the main window while the progress, batch and track
// windows must stay usable). Creates both native windows when needed.
void ownWindow(QWidget *window, QWidget *owner);

} // namespace trovik
