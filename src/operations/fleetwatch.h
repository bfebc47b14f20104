#pragma once
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace trovik {

// Watches a list of ports and tells when one appears or goes away, so a run
// can serve each logger as it is plugged in. The list is asked for again on
// a timer: there is no portable notice of a new serial port.
class FleetWatch : public QObject
{
    Q_OBJECT
public:
    using Ports = std::function<QStringList()>;

    explicit FleetWatch(Ports ports, int intervalMs = 500, QObject *parent = nullptr);

    // The ports there now count as appearing; then every change is told.
    void start();
    void stop();
    bool watching() const { return m_timer.isActive(); }

    // Only these, as they exist as device files (or are a demo entry).
    static Ports givenPorts(const QStringList &ports);

signals:
    void appeared(const QString &port);
    void gone(const QString &port);

private:
    void look();

    Ports m_ports;
    QTimer m_timer;
    QSet<QString> m_present;
};

} // namespace trovik
