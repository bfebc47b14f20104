#include "firmware/firmwareimage.h"

#include <QFileInfo>

namespace trovik {

bool FirmwareImage::open(const QString &path)
{
    close();
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    // QFile opens a folder for reading on some systems; it is no image all the same.
    if (QFileInfo(path).isDir()) {
        m_error = QStringLiteral("is a folder");
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void FirmwareImage::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_position = 0;
}

bool FirmwareImage::next(quint8 &byte)
{
    char c = 0;
    if (!m_file.isOpen() || !m_file.getChar(&c))
        return false;
    byte = static_cast<quint8>(c);
    ++m_position;
    return true;
}

bool FirmwareImage::rewind()
{
    m_position = 0;
    return m_file.isOpen() && m_file.seek(0);
}

} // namespace trovik
