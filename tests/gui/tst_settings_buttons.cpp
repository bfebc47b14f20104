// The main window's "Write Settings", "Settings to File" and "Settings from
// File" buttons on the virtual logger (demo mode).
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "ui/formwait.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QtTest>

using namespace trovik;

class TestSettingsButtons : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so this pace holds for every test in the class.
    void initTestCase() { setProgramPace(Pace(0.05)); }

    // Each step depends on the one before it, all on one controller. The write sends Text_Timeout
    // 120. The save stores that value. The value is then changed to 90, so a load that shows 120
    // again proves the file was read.
    void writeAndFiles()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainOptions options;
        options.demo = true;
        MainController c(&prompts, options);
        c.startup();
        // Set in the preferences model before any connection is made.
        c.preferences().model().setText("TX_latency", "0");
        QComboBox *combo = c.mainWindow()->portCombo();
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The
        // signal is therefore raised by hand so that it acts as a pick of the virtual logger.
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        test::press(c, "But_Connect");
        // If the connect fails, the message joins every prompt text with '|', so it shows what the
        // user would have been told.
        QVERIFY2(c.context().logger.connected, qPrintable(prompts.texts().join('|')));
        QVERIFY(c.mainWindow()->button("But_WriteSet")->isEnabled());

        // "Please Wait" is up and the window disabled while the logger answers;
        // only the status line is refreshed after the window is back.
        QString during; // one letter per piece of answer: W waiting, - not
        // The lambda captures during and c by reference and appends one letter for each
        // bytesReceived. It is disconnected once the link is destroyed with c at the end of the
        // function.
        connect(&c.link(), &DeviceLink::bytesReceived, this, [&] {
            during += c.formWait()->isVisible() && !c.mainWindow()->isEnabled() ? 'W' : '-';
        });
        c.mainModel().setText("Text_Timeout", "120");
        test::press(c, "But_WriteSet");
        QCOMPARE(prompts.texts(), QStringList{"Device successfully configured."});
        // The pattern needs at least 140 pieces that arrive while waiting, followed only by pieces
        // that arrive after the window is back. A 'W' after a '-' fails it. For example, "WWW…W--"
        // passes and "W-W" does not.
        QVERIFY2(QRegularExpression("^W{140,}-*$").match(during).hasMatch(), qPrintable(during));
        QVERIFY(!c.formWait()->isVisible());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(c.lastWrite().ok());

        prompts.clear();
        // The scripted prompts answer the next file dialog with this path.
        prompts.files.enqueue({folder + "saved.cfg", 0});
        c.mainWindow()->button("But_SaveSet")->click();
        // The file dialog is the only prompt, so saving shows no message of its own.
        QCOMPARE(prompts.texts(), QStringList{"Save Settings"});
        QVERIFY(QFile::exists(folder + "saved.cfg"));

        c.mainModel().setText("Text_Timeout", "90");
        prompts.clear();
        prompts.files.enqueue({folder + "saved.cfg", 0});
        c.mainWindow()->button("But_LoadSet")->click();
        QCOMPARE(prompts.texts(), QStringList{"Load Settings"});
        // The loaded value must reach both the model and the bound line edit.
        QCOMPARE(c.mainModel().text("Text_Timeout"), QString("120"));
        QCOMPARE(c.mainWindow()->findChild<QLineEdit *>("Text_Timeout")->text(), QString("120"));

        c.mainWindow()->resize(c.mainWindow()->sizeHint());
        QVERIFY(c.mainWindow()->grab().save(test::testOutputDir() + "/main-window-settings-loaded.png"));
        // Pressing Connect a second time disconnects the virtual logger before the controller is
        // destroyed.
        test::press(c, "But_Connect");
    }

    // "Settings from File" with a file of which not one line is a setting says
    // so; a file with some unknown lines loads silently.
    void fileWithoutSettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("told");
        QTest::newRow("empty") << QByteArray() << true;
        // The "x=y" line has key=value form but an unknown key, so it still counts as no setting.
        QTest::newRow("random text") << QByteArray("\x02\xfenot a settings file\r\nx=y\r\n") << true;
        // Only Text_Timeout is known here. It alone is loaded, and the unknown lines are dropped
        // without a prompt.
        QTest::newRow("one setting among unknown lines") << QByteArray("foo=1\r\nText_Timeout=75\r\nbar\r\n") << false;
    }
    void fileWithoutSettings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, told);
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QFile f(folder + "some.cfg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        prompts.files.enqueue({f.fileName(), 0});
        c.mainWindow()->button("But_LoadSet")->click();
        if (told) {
            // The list sits in parentheses because the comma inside the braces would otherwise
            // split the macro arguments.
            QCOMPARE(prompts.texts(), (QStringList{"Load Settings", "The file holds no settings: nothing was loaded."}));
            QCOMPARE(prompts.shown.last().icon, Prompts::Icon::Warning);
            // Nothing was loaded, so Text_Timeout keeps 90, the value it has after startup here.
            QCOMPARE(c.mainModel().text("Text_Timeout"), QString("90"));
        } else {
            QCOMPARE(prompts.texts(), QStringList{"Load Settings"});
            QCOMPARE(c.mainModel().text("Text_Timeout"), QString("75"));
        }
    }
};

QTEST_MAIN(TestSettingsButtons)
#include "tst_settings_buttons.moc"
