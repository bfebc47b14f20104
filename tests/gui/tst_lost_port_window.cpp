// The window when the logger is unplugged, while idle and in the middle of
// Read Settings: one message saying so, the window usable again, the identity
// fields back to "n/a" and the port list free for a new choice.
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/pullabletransport.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "link/devicelink.h"
#include "demo/loopbacktransport.h"
#include "loggerconfig.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace trovik;

namespace {
using test::PullableTransport;

struct Window {
    Window()
    {
        test::freshAppFolder();
        MainOptions options;
        options.demo = true;
        controller = std::make_unique<MainController>(&prompts, options);
        controller->startup();
        controller->context().makeTransport = [this](const QString &) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<PullableTransport>(LoopbackTransport::makeLogger(emu::LoggerConfig()));
            port = t.get();
            return t;
        };
    }
    MainWindow *w() { return controller->mainWindow(); }
    ControlModel &m() { return controller->mainModel(); }
    void connectLogger()
    {
        test::press(*controller, "But_Connect");
        QVERIFY(controller->context().logger.connected);
        QCOMPARE(m().text("Text_SW"), QStringLiteral("6.2"));
        prompts.clear();
    }
    void expectDisconnected(const QString &shot)
    {
        QTRY_VERIFY(!controller->context().logger.connected);
        const QStringList texts = prompts.texts();
        QVERIFY2(!texts.isEmpty() && texts.last().startsWith("The logger was disconnected"), qPrintable(texts.join(" | ")));
        QCOMPARE(texts.filter("The logger was disconnected").size(), 1);
        QVERIFY(w()->isEnabled());
        QVERIFY(w()->button("But_Connect")->isEnabled());
        QCOMPARE(w()->button("But_Connect")->text(), QStringLiteral("Connect"));
        QVERIFY(!w()->button("But_ReadSet")->isEnabled());
        QVERIFY(w()->portCombo()->isEnabled());
        for (const char *name : {"Text_HW", "Text_SW", "Text_Ser"})
            QCOMPARE(w()->findChild<QLineEdit *>(name)->text(), QStringLiteral("n/a"));
        QVERIFY(!controller->link().isOpen());
        w()->grab().save(test::testOutputDir() + "/" + shot);
    }

    test::ScriptedPrompts prompts;
    std::unique_ptr<MainController> controller;
    QPointer<PullableTransport> port;
};
} // namespace

class TestLostPortWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.05)); }
    void cleanupTestCase() { setProgramPace(Pace(1.0)); }

    void unpluggedWhileIdle()
    {
        Window win;
        TROVIK_CHECKED(win.connectLogger());
        win.port->pull();
        TROVIK_CHECKED(win.expectDisconnected("lost_port_idle.png"));
        // Plugged in again: a plain connect works.
        win.prompts.clear();
        TROVIK_CHECKED(win.connectLogger());
    }

    void unpluggedDuringReadSettings()
    {
        Window win;
        TROVIK_CHECKED(win.connectLogger());
        win.port->pullAfter = 2;
        win.w()->button("But_ReadSet")->click();
        TROVIK_CHECKED(win.expectDisconnected("lost_port_read_settings.png"));
        QVERIFY(win.prompts.texts().contains("Error while transfering"));
    }

    // The cable pulled during Read Data: one error box that says so, with how
    // many datapoints were kept in which file; no advice to change settings;
    // the log says the read ended early.
    void unpluggedDuringReadData()
    {
        Window win;
        TROVIK_CHECKED(win.connectLogger());
        QTemporaryDir dir;
        const QString file = QDir::toNativeSeparators(dir.filePath("track.csv"));
        win.prompts.files.enqueue({file, 0});
        win.port->pullAfter = 12; // the speed change, then some pages
        win.w()->button("But_ReadData")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!win.controller->busy(), 120000);
        TROVIK_CHECKED(win.expectDisconnected("lost_port_read_data.png"));
        const qint64 kept = win.controller->lastReadData().datapoint_count;
        QVERIFY(kept > 0);
        const QList<test::ScriptedPrompts::Shown> &shown = win.prompts.shown;
        QCOMPARE(shown.size(), 2); // the save dialog, then the one message
        QCOMPARE(shown.last().icon, Prompts::Icon::Error);
        QVERIFY2(shown.last().text.contains(
                     QStringLiteral("The read ended early: %1 datapoints were kept in %2.").arg(kept).arg(file)),
                 qPrintable(shown.last().text));
        QVERIFY(!shown.last().text.contains("Try again with different settings."));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().count("\r\n") > kept); // the header and every datapoint kept
        QFile log(win.controller->context().appFolder + "logfile.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY2(lines.contains("Read data ended early, the logger was disconnected: " + QByteArray::number(kept)
                                + " datapoints kept"),
                 lines.constData());
        QVERIFY(!lines.contains("Read data to file completed"));
    }
};

QTEST_MAIN(TestLostPortWindow)
#include "tst_lost_port_window.moc"
