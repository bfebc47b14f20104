// "Record the serial exchange (for support)" in the window: off, nothing is
// written; on, every connection leaves its own trace named after the logger's
// serial, the log says where, and an admin session's word never shows in it.
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "operations/preferences.h"
#include "ui/formbatch.h"
#include "ui/formsetup.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "serialtrace.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace trovik;
using Kind = SerialTrace::Kind;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList traces(const QString &folder)
{
    return QDir(folder + "traces").entryList({"*.trace"}, QDir::Files, QDir::Name);
}

// Every byte that crossed the port in a trace, both ways, in order.
QByteArray wireBytes(const SerialTrace::Parsed &p)
{
    QByteArray all;
    for (const auto &e : p.events)
        all += e.bytes;
    return all;
}

struct Window {
    explicit Window(test::ScriptedPrompts &prompts) : c(&prompts, demoOptions()) { c.startup(); }
    static MainOptions demoOptions()
    {
        MainOptions o;
        o.demo = true;
        return o;
    }
    void tickTrace()
    {
        c.mainWindow()->button("But_Setup")->click();
        c.formSetup()->findChild<QCheckBox *>("Check_Trace")->click();
    }
    void closeSetup() { c.formSetup()->findChild<QPushButton *>("Command1")->click(); }
    void press(const char *button) { test::press(c, button); }
    MainController c;
};
} // namespace

class TestTraceWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    void offByDefault()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        Window w(prompts);
        QCOMPARE(w.c.formSetup()->findChild<QCheckBox *>("Check_Trace")->text(),
                 QString("Record the serial exchange (for support)"));
        QVERIFY(!w.c.formSetup()->findChild<QCheckBox *>("Check_Trace")->isChecked());
        QVERIFY(w.c.formSetup()->findChild<QLabel *>("Label_TraceFolder")->text().contains(
            QDir::toNativeSeparators(folder + "traces")));
        w.press("But_Connect");
        QVERIFY(w.c.context().logger.connected);
        w.press("But_Connect");
        QVERIFY(traces(folder).isEmpty());
    }

    // Ticked: one trace per connection, named after the serial, the logger in
    // its header, open first and close last, and the log names the file.
    void eachConnectionLeavesItsTrace()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        Window w(prompts);
        w.tickTrace();
        w.closeSetup();
        for (int i = 0; i < 2; ++i) {
            w.press("But_Connect");
            QVERIFY2(w.c.context().logger.connected, qPrintable(prompts.texts().join('|')));
            w.press("But_Connect");
            QTest::qWait(2); // a new time stamp for the next file
        }
        const QStringList files = traces(folder);
        QCOMPARE(files.size(), 2);
        for (const QString &name : files) {
            QVERIFY2(name.endsWith("_4711.trace"), qPrintable(name));
            const SerialTrace::Parsed p = SerialTrace::parse(readAll(folder + "traces/" + name));
            QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
            QCOMPARE(p.headerValue("program"), QString("Trovik GPS Control Center 4.2"));
            QCOMPARE(p.headerValue("logger"), QString("serial 4711, hardware 5.0, software 6.2, name \"Trovik Demo\""));
            QCOMPARE(p.events.first().kind, Kind::Open);
            QCOMPARE(p.events.last().kind, Kind::Close);
            QVERIFY(wireBytes(p).contains("DID\r\n"));
            const QString log = QString::fromLocal8Bit(readAll(folder + "logfile.txt"));
            QVERIFY2(log.contains("Serial exchange recorded in " + QDir::toNativeSeparators(folder + "traces/" + name)),
                     qPrintable(log));
        }
    }

    // A batch run's connection is named and described like a plain connect's.
    void batchRunNamesItsTrace()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        Window w(prompts);
        w.tickTrace();
        w.closeSetup();
        w.press("But_Batch");
        for (const char *name : {"Check_Connect", "Check_Disconnect"})
            w.c.formBatch()->findChild<QCheckBox *>(name)->click();
        w.c.formBatch()->findChild<QPushButton *>("But_Start")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.c.formBatch()->run().running(), 60000); // the steps end through the window's events
        QCOMPARE(w.c.formBatch()->findChild<QLabel *>("Stat_connect")->text(), QString("Done"));
        w.c.formBatch()->findChild<QPushButton *>("But_Cancel")->click();
        const QStringList files = traces(folder);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith("_4711.trace"), qPrintable(files.first()));
        const SerialTrace::Parsed p = SerialTrace::parse(readAll(folder + "traces/" + files.first()));
        QCOMPARE(p.headerValue("logger"), QString("serial 4711, hardware 5.0, software 6.2, name \"Trovik Demo\""));
    }

    // The admin word unlocks the window; it is typed into the program, never
    // sent to the logger, so no trace of an admin session holds it.
    void adminWordNeverInATrace()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        Window w(prompts);
        w.tickTrace();
        auto *password = w.c.formSetup()->findChild<QLineEdit *>("Text1");
        password->clear();
        QTest::keyClicks(password, "kilmarva");
        QVERIFY(w.c.context().admin_mode);
        w.closeSetup();
        w.press("But_Connect");
        QVERIFY(w.c.context().logger.connected);
        w.press("But_ReadSet");
        w.press("But_WriteSet");
        w.press("But_Connect");
        const QStringList files = traces(folder);
        QCOMPARE(files.size(), 1);
        const QByteArray text = readAll(folder + "traces/" + files.first());
        const SerialTrace::Parsed p = SerialTrace::parse(text);
        QVERIFY(p.error.isEmpty());
        QVERIFY(wireBytes(p).contains("TW1000")); // the session did write
        for (const QByteArray &hay : {text, wireBytes(p), text.toLower()})
            QVERIFY(!hay.contains("kilmarva"));
        QVERIFY(!text.contains(QByteArray("kilmarva").toHex(' ').toUpper()));
    }
};

QTEST_MAIN(TestTraceWindow)
#include "tst_trace_window.moc"
