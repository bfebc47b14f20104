#include "operations/prompts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace trovik {

QString Prompts::filterExtension(const QString &filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // One ending, of one part ("*.gpx") or more ("*.movebank.csv").
    static const QRegularExpression single(QStringLiteral("^\\*\\.(\\w+(?:\\.\\w+)*)$"));
    const QRegularExpressionMatch m = single.match(parts.value(2 * index + 1).trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString Prompts::withChosenExtension(const FileChoice &choice, const FileRequest &request)
{
    // A name that ends in a point asks for no ending, as in the dialogs.
    const QString &path = choice.path;
    if (path.isEmpty() || path.endsWith(QLatin1Char('.')) || path.endsWith(QLatin1Char('/'))
        || path.endsWith(QLatin1Char('\\')))
        return path;
    // A name that ends in one of the offered file types' endings keeps it;
    // any other point in it ("trip.2024") is part of the name.
    const int types = int(request.filter.split(QLatin1Char('|')).size() / 2);
    for (int i = 0; i < types; ++i) {
        const QString offered = filterExtension(request.filter, i);
        if (!offered.isEmpty() && path.endsWith(QLatin1Char('.') + offered, Qt::CaseInsensitive))
            return path;
    }
    if (types == 0 && !QFileInfo(path).suffix().isEmpty())
        return path;
    QString ext = filterExtension(request.filter, choice.filterIndex);
    if (ext.isEmpty())
        ext = request.defaultExtension;
    if (ext.isEmpty())
        return path;
    return path + QLatin1Char('.') + ext;
}

} // namespace trovik
