// Settings changed in the window but not written to the logger are not lost
// without a word: Disconnect and closing the window ask first (No is the
// default), "Default" asks before it replaces every field, and closing the
// window while connected ends the connection as Disconnect does.
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "demo/transportfactory.h"
#include "loggerconfig.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace trovik;

namespace {

// The exact question text. questions() keeps only Question prompts, so the tests compare it with a
// one-item list.
const QString kQuestion = QStringLiteral("The settings were changed but not written to the logger. Disconnect anyway?");

// A demo main window ready to connect. Members are built in declaration order: the prompts, then
// test::freshAppFolder(), then the controller, so the controller starts after the fresh folder
// exists.
struct Window {
    test::ScriptedPrompts prompts;
    QString folder = test::freshAppFolder();
    MainController c{&prompts, demo()};

    static MainOptions demo()
    {
        MainOptions o;
        o.demo = true;
        return o;
    }
    Window()
    {
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
        c.startup();
        QComboBox *combo = c.mainWindow()->portCombo();
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // pick of port 0 would emit it.
        combo->setCurrentIndex(0);
        emit combo->activated(0);
    }
    void press(const char *name) { test::press(c, name); }
    bool connected() { return c.context().logger.connected; }
    QStringList questions() const
    {
        QStringList q;
        for (const auto &s : prompts.shown)
            if (s.type == test::ScriptedPrompts::Shown::Question)
                q << s.text;
        return q;
    }
    QString log() const
    {
        // Reads logfile.txt from the app folder. An unreadable file gives an empty string.
        QFile f(folder + "logfile.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
};

} // namespace

class TestUnwrittenSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    void disconnectAsksAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("interval changed") << "Text_T_A" << true;
        QTest::newRow("changed, then written") << "Text_T_A written" << false;
        QTest::newRow("changed back") << "Text_T_A back" << false;
    }
    void disconnectAsksAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        Window w;
        w.press("But_Connect");
        QVERIFY(w.connected());
        ControlModel &m = *w.c.context().main;
        // before is the value at connect time; the "changed back" row sets it again.
        const QString before = m.text("Text_T_A");
        // The row text drives the steps: any non-empty text sets 1234, "back" then restores the
        // old value, and "written" writes the settings to the logger.
        if (!change.isEmpty())
            m.setText("Text_T_A", QStringLiteral("1234"));
        if (change.endsWith(QLatin1String("back")))
            m.setText("Text_T_A", before);
        if (change.endsWith(QLatin1String("written"))) {
            w.press("But_WriteSet");
            QVERIFY2(w.prompts.texts().contains("Device successfully configured."), qPrintable(w.prompts.texts().join('|')));
        }
        w.prompts.clear();
        // No (the default) keeps the connection and the edits.
        w.press("But_Connect");
        // Only changes not written ask. Writing them, or restoring the old value, leaves nothing
        // to lose, so no question appears.
        QCOMPARE(w.questions(), asks ? QStringList{kQuestion} : QStringList());
        if (asks) {
            QVERIFY(w.prompts.shown.first().defaultNo);
            QVERIFY(w.connected());
            QCOMPARE(m.text("Text_T_A"), QStringLiteral("1234"));
            QVERIFY(w.c.mainWindow()->isEnabled());
            // Yes to the repeated question lets the disconnect go ahead.
            w.prompts.answers.enqueue(true);
            w.press("But_Connect");
        }
        QVERIFY(!w.connected());
    }

    void defaultAsksFirst()
    {
        Window w;
        ControlModel &m = *w.c.context().main;
        m.setText("Text_T_A", QStringLiteral("1234"));
        // With no answer queued, No keeps the 1234.
        w.press("But_Default");
        QCOMPARE(w.questions().size(), 1);
        QVERIFY(w.prompts.shown.first().defaultNo);
        QCOMPARE(m.text("Text_T_A"), QStringLiteral("1234"));
        w.prompts.answers.enqueue(true);
        w.press("But_Default");
        // Yes replaces every field, and Text_T_A's default here is 60.
        QCOMPARE(m.text("Text_T_A"), QStringLiteral("60"));
    }

    // The frame's close button while connected: the connection ends as
    // Disconnect ends it; with edits not written it asks first.
    void closingTheWindowDisconnects()
    {
        Window w;
        w.c.mainWindow()->show();
        w.press("But_Connect");
        QVERIFY(w.connected());
        w.c.context().main->setText("Text_T_A", QStringLiteral("1234"));
        // close() returns false when the window stays open after the No.
        QVERIFY(!w.c.mainWindow()->close());
        QCOMPARE(w.questions(), QStringList{kQuestion});
        QVERIFY(w.connected());
        QVERIFY(w.c.mainWindow()->isVisible());
        w.prompts.answers.enqueue(true);
        QVERIFY(w.c.mainWindow()->close());
        QVERIFY(!w.connected());
        // The log entry shows that closing went through the same path as Disconnect.
        QVERIFY2(w.log().contains("Disconnected"), qPrintable(w.log()));
    }
};

QTEST_MAIN(TestUnwrittenSettings)
#include "tst_unwritten_settings.moc"
