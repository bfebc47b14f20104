#pragma once
#include <QObject>

namespace trovik {

class DeviceLink;

// The main window's receive-activity lamp: watches a link's activity level
// and turns it into the lamp's fill colour, bright red on receipt fading to
// white over the idle ticks.
class ActivityLamp : public QObject
{
    Q_OBJECT
public:
    explicit ActivityLamp(DeviceLink &link, QObject *parent = nullptr);

    // Fill colour 0xRRGGBB for an activity level.
    static quint32 colorFor(int level);
    quint32 color() const { return m_color; }

signals:
    // The fill colour changed (0xRRGGBB).
    void colorChanged(quint32 rgb);

private:
    void show(int level);

    quint32 m_color = 0xFFFFFF;
};

} // namespace trovik
