#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace trovik {

// A firmware image file: raw bytes without structure, handed out one at a
// time from the first byte on. The bootloader decides how many it takes, so
// the file is read as it is sent, never loaded whole or checked for length.
// An image already in memory (read by the caller) is handed out the same way.
class FirmwareImage
{
public:
    FirmwareImage() = default;
    ~FirmwareImage() { close(); }
    FirmwareImage(const FirmwareImage &) = delete;
    FirmwareImage &operator=(const FirmwareImage &) = delete;

    // False when the file cannot be read (missing, a folder, no permission);
    // errorString() says why.
    bool open(const QString &path);
    // The image is `bytes`.
    void open(const QByteArray &bytes);
    void close();
    bool isOpen() const { return m_device && m_device->isOpen(); }
    QString errorString() const { return m_error; }

    // The next byte; false at the end of the file (or on a read error).
    bool next(quint8 &byte);
    // The bytes from the current position to the end, all at once (for a
    // caller that hands the image on as bytes).
    QByteArray readAll();
    // Back to the first byte, for a repeated pass.
    bool rewind();
    // The file's length in bytes (-1 when not open). The logger decides how
    // many it takes; the updater compares this with an image's size first.
    qint64 size() const { return isOpen() ? m_device->size() : -1; }
    // Bytes handed out since the start of the file or the last rewind.
    qint64 position() const { return m_position; }

private:
    QFile m_file;
    QBuffer m_buffer;
    QIODevice *m_device = nullptr; // the file or the buffer, whichever is open
    QString m_error;
    qint64 m_position = 0;
};

} // namespace trovik
