/*
 * Builds the port box's item list. An enumerator gives candidate names, and a probe opens and
 * closes each one. fill_port_list keeps the names that open, records the others with their reason,
 * adds the extra ports without a probe, and picks the selection. Empty functions fall back to
 * systemPorts and PortTest. fill_port_list and select emit changed.
 */
#include "link/portlist.h"

#include "common/textnum.h"
#include "link/serialtransport.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>
#include <vector>

namespace trovik {

PortList::PortList(Enumerator enumerator, Probe probe, QObject *parent)
    : QObject(parent),
      m_enumerate(enumerator ? std::move(enumerator) : Enumerator(&PortList::systemPorts)),
      m_probe(probe ? std::move(probe) : Probe(&PortList::PortTest))
{
}

QStringList PortList::systemPorts()
{
    QStringList ports;
#if defined(Q_OS_WIN)
    // The names are not asked of the system; the probe removes absent ports.
    for (int n = 1; n <= 50; ++n)
        ports << QStringLiteral("COM%1").arg(n);
#else
    // USB adapters (with a vendor id) go last, so the preselected last item is
    // the likeliest logger rather than a built-in serial port; numbers in
    // names sort by value (ttyS2 before ttyS10).
    struct Entry {
        bool usb;
        QString stem;
        int number;
        QString path;
    };
    std::vector<Entry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        int digits = 0;
        // Counts trailing digits: /dev/ttyS10 gives stem /dev/ttyS and number 10. A name without
        // digits gets -1 and sorts before numbered ones of the same stem.
        while (digits < path.size() && path[path.size() - 1 - digits].isDigit())
            ++digits;
        entries.push_back({info.hasVendorIdentifier(), path.left(path.size() - digits),
                           digits ? path.right(digits).toInt() : -1, path});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // false sorts before true, so ports without a vendor id come first and USB adapters last.
        return std::tie(a.usb, a.stem, a.number) < std::tie(b.usb, b.stem, b.number);
    });
    for (const Entry &e : entries)
        ports << e.path;
#endif
    return ports;
}

bool PortList::PortTest(const QString &port, QString *error)
{
    // A throwaway transport: the probe only tests whether the open succeeds.
    SerialTransport t(port);
    const bool ok = t.open();
    if (!ok && error)
        *error = t.errorString();
    t.close();
    return ok;
}

void PortList::fill_port_list()
{
    m_items.clear();
    m_skipped.clear();
    if (m_demo)
        m_items << QLatin1String(kDemoEntry);
    for (const QString &port : m_enumerate()) {
        QString why;
        if (m_probe(port, &why))
            m_items << port;
        else
            m_skipped.append({port, why});
    }
    // Extra ports skip the probe and are not added twice when the enumerator also found them.
    for (const QString &port : m_extra)
        if (!m_items.contains(port))
            m_items << port;
    // The placeholder keeps the list non-empty, so a selection always exists; isPort rejects it.
    if (m_items.isEmpty())
        m_items << QLatin1String(kNoPort);
    // Demo mode is what scripts/run starts: a new user who presses Connect
    // should reach the virtual logger, not some serial port of the machine.
    m_selected = m_demo ? 0 : static_cast<int>(m_items.size()) - 1;
    emit changed();
}

void PortList::select(int index)
{
    // An out-of-range or unchanged index emits nothing.
    if (index >= 0 && index < m_items.size() && index != m_selected) {
        m_selected = index;
        emit changed();
    }
}

QString PortList::selectedItem() const
{
    return m_selected >= 0 && m_selected < m_items.size() ? m_items[m_selected] : QString();
}

int PortList::portNumber(const QString &item)
{
    // Skips the first three characters: "COM7" gives 7, while "COM300" gives 0 because 300 exceeds
    // a byte.
    const qint64 n = roundHalfEven(leadingNumber(item.mid(3)));
    return n >= 0 && n <= 255 ? static_cast<int>(n) : 0;
}

bool PortList::isPort(const QString &item)
{
    if (item.isEmpty() || item == QLatin1String(kNoPort))
        return false;
    if (item == QLatin1String(kDemoEntry))
        return true;
#if defined(Q_OS_WIN)
    // On Windows a COM item without a usable number is no port; any other non-empty item is.
    if (item.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return portNumber(item) != 0;
#endif
    return true;
}

} // namespace trovik
