/*
 * Joins the 48, 128 and 256 pixel resource PNGs into one icon; trovikLogo renders it.
 */
#include "ui/logo.h"

namespace trovik {

QIcon trovikIcon()
{
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap trovikLogo(int size)
{
    return trovikIcon().pixmap(size, size);
}

} // namespace trovik
