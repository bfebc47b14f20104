/*
 * Reads the site's update address from center.cfg, keeping the built-in address when the file, the
 * key or its value is missing.
 */
#include "files/centersettings.h"

#include <QFile>

namespace trovik {

CenterSettings CenterSettings::load(const QString &appFolder)
{
    QFile file(appFolder + QStringLiteral("center.cfg"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return CenterSettings();
    return parse(file.readAll());
}

CenterSettings CenterSettings::parse(const QByteArray &text)
{
    CenterSettings s;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines without "=" and lines with an empty key; a later UpdateUrl line
        // replaces an earlier one.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("UpdateUrl") && !value.isEmpty())
            s.updateUrl = value;
    }
    return s;
}

} // namespace trovik
