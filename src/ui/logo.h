#pragma once
#include <QPixmap>

namespace trovik {
// The program's picture: a location pin over a track line, drawn so that no
// image file has to travel with the program.
QPixmap trovikLogo(int size);
} // namespace trovik
