#pragma once
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>

namespace trovik {

// The list of usable ports behind the main window's port box. Windows: COM1..COM50, each tried
// with PortTest, listed as "COM" + number. Elsewhere: the system's serial
// devices by path (/dev/ttyUSB0), each tried the same way, plus ports named
// on the command line. Demo mode puts the in-process virtual logger first and
// selects it; otherwise the last item is selected. An empty list holds
// "No Comport available".
class PortList : public QObject
{
    Q_OBJECT
public:
    using Enumerator = std::function<QStringList()>;
    // Opens and closes the port; true when the open raised no error.
    using Probe = std::function<bool(const QString &port, QString *error)>;

    static constexpr const char *kNoPort = "No Comport available";
    static constexpr const char *kDemoEntry = "Virtual logger (demo)";

    explicit PortList(Enumerator enumerator = {}, Probe probe = {}, QObject *parent = nullptr);

    void setDemo(bool on) { m_demo = on; }
    bool demo() const { return m_demo; }
    // Ports given with --port: listed as they are, without a probe.
    void setExtraPorts(const QStringList &ports) { m_extra = ports; }

    void fill_port_list();

    QStringList items() const { return m_items; }
    int selectedIndex() const { return m_selected; }
    void select(int index);
    QString selectedItem() const;
    // Ports that were found but could not be opened, with the reason.
    QList<QPair<QString, QString>> skipped() const { return m_skipped; }

    // The platform's candidates: COM1..COM50 on Windows, else the serial devices.
    static QStringList systemPorts();
    static bool PortTest(const QString &port, QString *error = nullptr);
    // Port number of a "COMn" item as an unsigned byte; 0 = no port
    // ("Error, no COM ports present?").
    static int portNumber(const QString &item);
    // True when the item names something to connect to.
    static bool isPort(const QString &item);

signals:
    void changed();

private:
    Enumerator m_enumerate;
    Probe m_probe;
    bool m_demo = false;
    QStringList m_extra;
    QStringList m_items;
    int m_selected = -1;
    QList<QPair<QString, QString>> m_skipped;
};

} // namespace trovik
