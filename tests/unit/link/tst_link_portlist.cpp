/*
 * Checks how the port list is built from the ports present and a probe that says whether each one
 * can be used. It covers how demo mode and extra ports shape the items and the preselected row,
 * and how the scan button greys out the window's controls while probing. It also checks how port
 * names become transports and how open errors read. Each PortList gets two lambdas: one returns
 * the present ports, the other accepts a port or writes why not, and the tests compare what the
 * list shows with those inputs.
 */
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controlmodel.h"
#include "demo/loopbacktransport.h"
#include "link/portlist.h"
#include "link/serialtransport.h"
#include "operations/portscan.h"
#include "demo/transportfactory.h"

#include <QtTest>

using namespace trovik;

class TestLinkPortList : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the ports present, the ones the probe accepts, demo mode, extra ports, and
    // the items and selected index expected. Without demo, the last usable port is selected: COM3
    // and COM7 give index 1. An empty result shows one placeholder item at index 0. Extra ports
    // appear after the usable ones even though the probe would reject them, and they do not count
    // as skipped.
    void fill_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("usable");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        // All seven present and none accepted must still give only the placeholder, not an empty
        // list.
        const QStringList coms{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7"};
        QTest::newRow("none") << QStringList() << QStringList() << false << QStringList()
                              << QStringList{"No Comport available"} << 0;
        QTest::newRow("none usable") << coms << QStringList() << false << QStringList()
                                     << QStringList{"No Comport available"} << 0;
        QTest::newRow("COM3 and COM7") << coms << QStringList{"COM3", "COM7"} << false << QStringList()
                                       << QStringList{"COM3", "COM7"} << 1;
        QTest::newRow("device paths and --port")
            << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"} << QStringList{"/dev/ttyUSB0"} << false
            << QStringList{"/tmp/pts-logger"} << QStringList{"/dev/ttyUSB0", "/tmp/pts-logger"} << 1;
        // Demo mode preselects the virtual logger, whatever else is listed.
        QTest::newRow("demo first") << QStringList{"/dev/ttyUSB0"} << QStringList{"/dev/ttyUSB0"} << true
                                    << QStringList() << QStringList{"Virtual logger (demo)", "/dev/ttyUSB0"} << 0;
        QTest::newRow("demo with --port")
            << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"} << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"} << true
            << QStringList{"/tmp/pts-logger"}
            << QStringList{"Virtual logger (demo)", "/dev/ttyS0", "/dev/ttyUSB0", "/tmp/pts-logger"} << 0;
        QTest::newRow("demo only") << QStringList() << QStringList() << true << QStringList()
                                   << QStringList{"Virtual logger (demo)"} << 0;
    }
    void fill()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, usable);
        QFETCH(bool, demo);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        // The probe accepts exactly the ports in usable and writes "busy" for the others; the why
        // pointer is checked because callers may pass null.
        PortList list([present] { return present; },
                      [usable](const QString &port, QString *why) {
                          if (!usable.contains(port) && why)
                              *why = QStringLiteral("busy");
                          return usable.contains(port);
                      });
        list.setDemo(demo);
        list.setExtraPorts(extra);
        list.fill_port_list();
        QCOMPARE(list.items(), items);
        QCOMPARE(list.selectedIndex(), selected);
        // Every present port the probe rejects must land in skipped, so the count is present minus
        // usable; the seven COM ports with COM3 and COM7 usable give 5.
        QCOMPARE(list.skipped().size(), present.size() - usable.size());
    }

    // The probe notes whether Combo1 is enabled at the moment it runs, so an empty list proves the
    // scan disables the combo before probing. Afterwards the last port, COM7, is shown and the
    // combo, scan and connect controls are enabled again.
    void scanButton()
    {
        ControlModel main(QStringLiteral("hauptform"));
        defineMainWindowControls(main);
        QStringList enabledDuringScan;
        PortList list([] { return QStringList{"COM3", "COM7"}; },
                      [&](const QString &, QString *) {
                          if (main.enabled(QStringLiteral("Combo1")))
                              enabledDuringScan << QStringLiteral("Combo1");
                          return true;
                      });
        But_Scan_Click(list, main);
        QVERIFY(enabledDuringScan.isEmpty());
        QCOMPARE(main.text(QStringLiteral("Combo1")), QStringLiteral("COM7"));
        QVERIFY(main.enabled(QStringLiteral("Combo1")));
        QVERIFY(main.enabled(QStringLiteral("But_Scan")));
        QVERIFY(main.enabled(QStringLiteral("But_Connect")));
    }

    // The digits after the COM prefix give the number; the placeholder text gives 0.
    void portNumber_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("number");
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("COM3") << "COM3" << 3;
        QTest::newRow("no port") << "No Comport available" << 0;
    }
    void portNumber()
    {
        QFETCH(QString, item);
        QFETCH(int, number);
        QCOMPARE(PortList::portNumber(item), number);
    }

    // The placeholder gives no transport and the demo name gives a loopback transport. Two demo
    // transports share one logger object, since the addresses compare equal. Any other name gives
    // a serial transport that keeps that name.
    void factory()
    {
        QVERIFY(!TransportFactory::create(QStringLiteral("No Comport available")));
        auto demo = TransportFactory::create(QStringLiteral("Virtual logger (demo)"));
        QVERIFY(qobject_cast<LoopbackTransport *>(demo.get()));
        auto again = TransportFactory::create(QStringLiteral("Virtual logger (demo)"));
        QCOMPARE(&qobject_cast<LoopbackTransport *>(again.get())->logger(),
                 &qobject_cast<LoopbackTransport *>(demo.get())->logger());
        auto serial = TransportFactory::create(QStringLiteral("/dev/ttyUSB0"));
        QVERIFY(qobject_cast<SerialTransport *>(serial.get()));
        QCOMPARE(serial->portName(), QStringLiteral("/dev/ttyUSB0"));
    }

    // Opening a port that does not exist fails with an error that names the port. openErrorText
    // builds the permission message from an error code alone, with no real port, and on Linux it
    // also names the dialout group.
    void openErrors()
    {
        SerialTransport missing(QStringLiteral("/dev/trovik-no-such-port"));
        QVERIFY(!missing.open());
        QVERIFY(missing.errorString().contains(QLatin1String("/dev/trovik-no-such-port")));
        const QString denied = SerialTransport::openErrorText(QStringLiteral("/dev/ttyUSB0"),
                                                              QSerialPort::PermissionError, QString());
        QVERIFY(denied.startsWith(QLatin1String("Permission denied")));
#if defined(Q_OS_LINUX)
        QVERIFY(denied.contains(QLatin1String("dialout")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestLinkPortList)
#include "tst_link_portlist.moc"
