#pragma once
#include <QIcon>
#include <QPixmap>

namespace trovik {
// The program's icon (a location pin over a track line) in the sizes drawn
// from its SVG when the program is built: the windows' icon, the desktop
// menu's icon and the splash picture are one and the same.
QIcon trovikIcon();
// The icon as a picture of size x size pixels.
QPixmap trovikLogo(int size);
} // namespace trovik
