#pragma once
#include <QByteArray>
#include <QString>

namespace trovik {

// Site settings an administrator may change without a new program: the file
// "center.cfg" in the application folder, key=value lines.
//   UpdateUrl=<address shown when a logger's software is too new>
struct CenterSettings {
    QString updateUrl = QStringLiteral("https://trovik.example/updates");

    static CenterSettings load(const QString &appFolder);
    // The file's contents (UTF-8); unknown keys and lines without "=" are skipped.
    static CenterSettings parse(const QByteArray &text);
};

} // namespace trovik
