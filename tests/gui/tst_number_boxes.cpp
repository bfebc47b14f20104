// Every box that holds a number takes only what the field can hold, typed or
// pasted: digits; a sign for the time zone; a decimal point for the
// temperature correction, volts and degrees. Text the program puts in is not
// filtered.
#include "operations/controlmodel.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "operations/preferences.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

using namespace trovik;

class TestNumberBoxes : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScriptedPrompts> m_prompts;
    std::unique_ptr<MainController> m_c;

    QLineEdit *box(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *e = top->findChild<QLineEdit *>(name))
                return e;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        test::freshAppFolder();
        m_prompts = std::make_unique<test::ScriptedPrompts>();
        m_c = std::make_unique<MainController>(m_prompts.get());
        m_c->startup();
    }
    void cleanupTestCase()
    {
        m_c.reset();
    }

    void typedAndPasted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("result");
        // Typed: every key that the field cannot hold is dropped.
        QTest::newRow("interval A: letters") << "Text_T_A" << false << "abc" << "";
        QTest::newRow("interval A: fraction") << "Text_T_A" << false << "1.5" << "15";
        QTest::newRow("interval B") << "Text_T_B" << false << "-300s" << "300";
        QTest::newRow("timeout") << "Text_Timeout" << false << "1a-2.5" << "125";
        QTest::newRow("delay") << "Text_Delay" << false << "x7" << "7";
        QTest::newRow("serial") << "Text_Ser" << false << "-42e" << "42";
        QTest::newRow("date hour") << "Text_ds_h" << false << "1h2" << "12";
        QTest::newRow("knots") << "Text_Knots" << false << "2O" << "2";
        QTest::newRow("voltage threshold") << "Text2" << false << "0,2.5.1V" << "02.51";
        QTest::newRow("geofence corner") << "Geo_Lat1" << false << "-47.25N" << "47.25";
        QTest::newRow("vibration threshold") << "text_vib" << false << "4.0" << "40";
        QTest::newRow("photos") << "cam_phot_count" << false << "+5" << "5";
        QTest::newRow("time zone: sign") << "Text_Timezone" << false << "-5.5" << "-12"; // -55, clamped
        QTest::newRow("time zone: plus") << "Text_Timezone" << false << "+3h" << "+3";
        QTest::newRow("temperature correction") << "Temp_corr" << false << "-1.5°C" << "-1.5";
        QTest::newRow("TX latency") << "TX_latency" << false << "1.5" << "15";
        QTest::newRow("batch serial") << "Serial" << false << "n1041" << "1041";
        QTest::newRow("battery capacity") << "Text_Capa" << false << "450mAh" << "450";
        // Pasted: the whole text when the field can hold it, blanks around it dropped.
        QTest::newRow("paste a number") << "Text_T_A" << true << "120" << "120";
        QTest::newRow("paste with blanks") << "Text_Timeout" << true << " 90 " << "90";
        QTest::newRow("paste letters") << "Text_T_A" << true << "abc" << "";
        QTest::newRow("paste a number with letters") << "Text_Delay" << true << "12a" << "";
        QTest::newRow("paste a negative interval") << "Text_T_B" << true << "-60" << "";
        QTest::newRow("paste a negative time zone") << "Text_Timezone" << true << "-3" << "-3";
        QTest::newRow("paste a fraction of a degree") << "Temp_corr" << true << "-0.75" << "-0.75";
        QTest::newRow("paste a fraction where none fits") << "TX_latency" << true << "2.5" << "";
    }
    void typedAndPasted()
    {
        QFETCH(QString, name);
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, result);
        QLineEdit *edit = box(name);
        QVERIFY2(edit, qPrintable(name));
        QWidget *window = edit->window();
        window->show();
        edit->setEnabled(true); // some wait for their check box
        edit->clear();
        edit->setFocus();
        if (paste) {
            QApplication::clipboard()->setText(input);
            edit->paste();
        } else {
            QTest::keyClicks(edit, input);
        }
        QCOMPARE(edit->text(), result);
        window->hide();
    }

    // Values from files and the logger keep their own rules: no filter.
    void programTextIsNotFiltered()
    {
        QLineEdit *edit = box("Text_T_A");
        m_c->mainModel().setText("Text_T_A", "abc");
        QCOMPARE(edit->text(), QString("abc"));
        m_c->preferences().model().setText("Temp_corr", "x");
        QCOMPARE(box("Temp_corr")->text(), QString("x"));
        m_c->mainModel().setText("Text_T_A", "60");
    }

    // Boxes that do not hold a number take any text.
    void otherBoxesUnfiltered()
    {
        QLineEdit *name = box("Text_DevName");
        QVERIFY(name);
        QVERIFY(!name->validator());
    }
};

QTEST_MAIN(TestNumberBoxes)
#include "tst_number_boxes.moc"
