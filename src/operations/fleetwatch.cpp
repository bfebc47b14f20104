/*
 * Polls a port list on a timer and turns each difference from the last known set into gone and
 * appeared signals. m_present holds the ports already told. start() empties it, so every port
 * present at that moment is told as appearing.
 */
#include "operations/fleetwatch.h"

#include <QFileInfo>

#include <algorithm>

namespace trovik {

FleetWatch::FleetWatch(Ports ports, int intervalMs, QObject *parent) : QObject(parent), m_ports(std::move(ports))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FleetWatch::look);
}

void FleetWatch::start()
{
    m_present.clear();
    m_timer.start();
    look();
}

void FleetWatch::stop()
{
    m_timer.stop();
}

void FleetWatch::look()
{
    // Without a list function the list is empty, so every known port is told as gone.
    QStringList now = m_ports ? m_ports() : QStringList();
    now.removeDuplicates();
    // Ports that appear together are told in name order.
    std::sort(now.begin(), now.end());
    const QSet<QString> present(now.begin(), now.end());
    QStringList left;
    for (const QString &p : std::as_const(m_present))
        if (!present.contains(p))
            left << p;
    // Gone ports are told before new ones, both in name order. A port that leaves and returns
    // between two looks is told nothing.
    std::sort(left.begin(), left.end());
    for (const QString &p : std::as_const(left)) {
        m_present.remove(p);
        emit gone(p);
    }
    for (const QString &p : std::as_const(now)) {
        if (m_present.contains(p))
            continue;
        m_present.insert(p);
        emit appeared(p);
    }
}

FleetWatch::Ports FleetWatch::givenPorts(const QStringList &ports)
{
    return [ports] {
        QStringList there;
        for (const QString &p : ports)
            if (!p.startsWith(QLatin1Char('/')) || QFileInfo::exists(p))
                there << p;
        return there;
    };
}

} // namespace trovik
