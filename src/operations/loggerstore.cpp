#include "operations/loggerstore.h"

#include "operations/appcontext.h"
#include "retrieval/downloadplan.h"

namespace trovik {

DownloadStore connectedLoggerStore(const AppContext &c)
{
    const auto &a = c.logger.image.image_a;
    return DownloadStore(c.appFolder, blockSerial(a), QString::number(a[1]) + QLatin1Char('.') + QString::number(a[2]));
}

void clearConnectedLoggerStore(const AppContext &c)
{
    QString error;
    if (!connectedLoggerStore(c).clear(&error))
        c.write_log(QStringLiteral("Stored pages of logger %1 could not be removed: %2")
                        .arg(blockSerial(c.logger.image.image_a))
                        .arg(error));
}

} // namespace trovik
