/*
 * Hands out a firmware image one byte at a time, from either a file or an in-memory copy, through
 * a single device pointer. m_position counts the bytes handed out. Each open replaces the previous
 * source, and rewind() seeks back to the start so another pass can send it again.
 */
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
    m_device = &m_file;
    return true;
}

void FirmwareImage::open(const QByteArray &bytes)
{
    close();
    m_error.clear();
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_device = &m_buffer;
}

void FirmwareImage::close()
{
    if (isOpen())
        m_device->close();
    m_device = nullptr;
    m_position = 0;
}

bool FirmwareImage::next(quint8 &byte)
{
    char c = 0;
    // Returns false when nothing is open or the data is exhausted, leaving `byte` and the position
    // unchanged.
    if (!isOpen() || !m_device->getChar(&c))
        return false;
    byte = static_cast<quint8>(c);
    ++m_position;
    return true;
}

QByteArray FirmwareImage::readAll()
{
    if (!isOpen())
        return QByteArray();
    const QByteArray bytes = m_device->readAll();
    m_position += bytes.size();
    return bytes;
}

bool FirmwareImage::rewind()
{
    m_position = 0;
    // The position is reset even when nothing is open or the seek fails.
    return isOpen() && m_device->seek(0);
}

} // namespace trovik
