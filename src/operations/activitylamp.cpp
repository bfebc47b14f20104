/*
 * Maps a link's activity level to the lamp colour and emits the colour only when it changes.
 */
#include "operations/activitylamp.h"

#include "link/devicelink.h"

namespace trovik {

ActivityLamp::ActivityLamp(DeviceLink &link, QObject *parent) : QObject(parent)
{
    connect(&link, &DeviceLink::activityChanged, this, &ActivityLamp::show);
}

quint32 ActivityLamp::colorFor(int level)
{
    if (level <= 0)
        return 0xFFFFFF;
    if (level <= 14) {
        // Levels 1 to 14 fade from white toward red: level 5 gives 170, so 0xFFAAAA.
        const quint32 gb = static_cast<quint32>(255 - 17 * level);
        return 0xFF0000u | (gb << 8) | gb;
    }
    if (level == 15)
        return 0xFF0000;
    if (level == 16)
        return 0xF00000;
    if (level == 17)
        return 0xEE0000;
    return 0xE00000;
}

void ActivityLamp::show(int level)
{
    const quint32 rgb = colorFor(level);
    if (rgb == m_color)
        return;
    m_color = rgb;
    emit colorChanged(rgb);
}

} // namespace trovik
