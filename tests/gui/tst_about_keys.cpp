// "About..." (and F1) says the version, the licence, the Qt version, the
// application folder and where the README and manual pages are; Alt and a
// letter press the main buttons without changing their captions; connecting
// moves none of the buttons.
#include "common/appinfo.h"
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QtTest>

using namespace trovik;

class TestAboutKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    void aboutSaysWhatAndWhere()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QPushButton *about = c.mainWindow()->button("But_About");
        c.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.mainWindow()));
        QCoreApplication::processEvents();
        QVERIFY(about && about->isVisible() && about->isEnabled());
        QVERIFY(c.mainWindow()->grab().save(test::testOutputDir() + QStringLiteral("/main-window-about.png")));
        about->click();
        QCOMPARE(prompts.shown.size(), 1);
        const QString text = prompts.shown.first().text;
        for (const QString &part : {QStringLiteral("Trovik GPS Control Center ") + QLatin1String(kAppVersion),
                                    QStringLiteral("MIT"), QStringLiteral("Qt ") + QLatin1String(qVersion()),
                                    QDir::toNativeSeparators(folder), QStringLiteral("README"),
                                    QStringLiteral("man trovikctl")})
            QVERIFY2(text.contains(part), qPrintable(part + " | " + text));
    }

    // Connecting shows the status lines and, for some loggers, more buttons:
    // the buttons already there stay where they are.
    void buttonsStayPutOnConnect()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainOptions o;
        o.demo = true;
        MainController c(&prompts, o);
        c.startup();
        c.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.mainWindow()));
        QStringList names{"But_ReadSet", "But_ReadData", "But_Default", "But_Batch", "But_Exit", "But_About"};
        const auto places = [&] {
            QList<QPoint> at;
            for (const QString &n : names)
                at << c.mainWindow()->button(n)->mapTo(c.mainWindow(), QPoint(0, 0));
            return at;
        };
        const QList<QPoint> before = places();
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        QCoreApplication::processEvents();
        QCOMPARE(places(), before);
        c.context().main->setVisible("But_Updater", true);
        QCoreApplication::processEvents();
        QCOMPARE(places(), before);
        test::press(c, "But_Connect");
    }

    // Every main button has a key of its own; the captions stay as they are.
    void buttonKeys()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QSet<int> keys;
        for (const auto &[name, key] : MainWindow::kButtonKeys) {
            QVERIFY2(c.mainWindow()->button(QLatin1String(name)), name);
            QVERIFY2(!keys.contains(key), name);
            keys.insert(key);
            QVERIFY(!c.mainWindow()->button(QLatin1String(name))->text().contains(QLatin1Char('&')));
        }
        QList<QKeySequence> sequences;
        for (QShortcut *s : c.mainWindow()->findChildren<QShortcut *>())
            sequences << s->key();
        QVERIFY(sequences.contains(QKeySequence(Qt::ALT | Qt::Key_V)));
        QVERIFY(sequences.contains(QKeySequence(QKeySequence::HelpContents)));
        // Alt+V opens View Track's file dialog, as a click does.
        c.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowActive(c.mainWindow()));
        QTest::keyClick(c.mainWindow(), Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().request.title, QStringLiteral("Open a Downloaded Track"));
    }
};

QTEST_MAIN(TestAboutKeys)
#include "tst_about_keys.moc"
