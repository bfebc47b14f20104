/*
 * Pure helpers of the battery simulator: the empirical time-to-first-fix curve per receiver
 * condition, and the texts of the result labels built from whole and rounded figures.
 */
#include "simulator/batterymodel.h"


#include <cmath>

namespace trovik {

double TTF_s(qint32 age, int condition, bool require_3d, double custom_ttf)
{
    const double a = age;
    double ttf;
    // Perfect and any unknown condition take the default branch. Good scales that curve by 1.1,
    // and Poor doubles the Ok curve and adds 30 s. At age 0 the power terms are 0, so Poor gives
    // 30, or 28.5 without a 3D lock.
    switch (condition) {
    case BatteryModel::Good:
        ttf = 2.941 * std::pow(a, 0.2227) * 1.1;
        break;
    case BatteryModel::Ok:
        ttf = 5.694 * std::pow(a, 0.1619);
        break;
    case BatteryModel::Poor:
        ttf = (5.694 * std::pow(a, 0.1619)) * 2 + 30;
        break;
    case BatteryModel::Custom:
        return custom_ttf; // the user's figure is not scaled
    default:
        ttf = 2.941 * std::pow(a, 0.2227);
        break;
    }
    if (!require_3d)
        ttf = ttf * 0.95;
    return ttf;
}

QString uptimeToDHMS(qint32 seconds)
{
    // Integer division truncates, so leftover seconds are dropped: 90061 gives 1501 minutes and 25
    // hours, shown as "1 days, 1 hours, 1 minutes".
    const qint32 m = seconds / 60;
    const qint32 h = m / 60;
    const qint32 d = h / 24;
    return QStringLiteral("%1 days, %2 hours, %3 minutes").arg(d).arg(h % 24).arg(m % 60);
}

QString signedWhole(double value)
{
    // Rounded as a double: a custom TTF such as "1e30" must not overflow an
    // integer. -0.4 rounds to -0 and shows as " 0", as a whole number would.
    const double v = std::nearbyint(value); // halves to even, as roundHalfEven
    // The sign goes in front and the digits come from the absolute value; for example 2.5 gives "
    // 2" and -3.5 gives "-4".
    return (v < 0 ? QLatin1Char('-') : QLatin1Char(' ')) + QString::number(std::fabs(v), 'f', 0);
}

QString simTimeText(qint32 sim_seconds)
{
    return QStringLiteral("Time: ") + uptimeToDHMS(sim_seconds);
}

QString simCapacityText(double remaining_capacity)
{
    return QStringLiteral("Capacity remaining: ") + signedWhole(remaining_capacity)
           + QStringLiteral(" mAh");
}

QString simPositionsText(qint32 positions)
{
    return QStringLiteral("Positions: ") + signedWhole(positions);
}

QString simTtfText(double fix_ttf, bool cold_start)
{
    QString text = QStringLiteral("TTF: ") + signedWhole(fix_ttf) + QLatin1Char('s');
    if (cold_start)
        text += QStringLiteral(", Cold Start");
    return text;
}

QString raceWarningText(RaceWarning which)
{
    switch (which) {
    case RaceWarning::A:
        return QStringLiteral("Warning! Sync Mode causing interval race condition, increase interval time A!");
    case RaceWarning::B:
        return QStringLiteral("Warning! Sync Mode causing interval race condition, increase interval time B!");
    case RaceWarning::Plain:
        return QStringLiteral("Warning! Sync Mode causing interval race condition, increase interval time!");
    case RaceWarning::None:
        break;
    }
    // None, and any value outside the enum, yields an empty QString.
    return {};
}

QString simNoteText()
{
    return QStringLiteral("Note: Results based on statistical data. No guaranteed performance!");
}

bool capacityAccepted(double nominal)
{
    // Both ends are accepted; NaN fails both comparisons and is rejected.
    return nominal >= BatteryModel::kCapacityMin && nominal <= BatteryModel::kCapacityMax;
}

} // namespace trovik
