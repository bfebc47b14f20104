// "Erase Data" in the real window with the real question box: No is the
// default button and the Escape button, so Enter or Escape keep the data.
#include "demo/transportfactory.h"
#include "fakes/modaldriver.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/qtprompts.h"
#include "virtuallogger.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace trovik;

// Connects the demo logger through the real main window, presses "Erase Data" and answers the real
// question box with one key from each data row.
class TestEraseQuestion : public QObject
{
    Q_OBJECT
private slots:
    void enterAndEscapeKeepTheData_data()
    {
        QTest::addColumn<int>("key");
        // Each key is stored as an int because the column is typed int, and it is cast back to
        // Qt::Key when it is sent to the box.
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeKeepTheData()
    {
        QFETCH(int, key);
        test::freshAppFolder();
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
        QtPrompts real;
        MainOptions options;
        options.demo = true;
        MainController controller(&real, options);
        controller.startup();
        QComboBox *combo = controller.mainWindow()->portCombo();
        combo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated(), because Qt emits that only for user choices,
        // so the signal is emitted by hand for the controller to take up the port.
        emit combo->activated(0);
        test::press(controller, "But_Connect");
        QVERIFY(controller.context().logger.connected);
        // The record count is taken before the erase so it can be compared afterwards to show that
        // nothing was erased.
        const int records = TransportFactory::demoLogger()->data().recordCount();
        QVERIFY(records > 0);

        test::ModalDriver driver;
        QString defaultButton, escapeButton;
        // Runs while the box is open, and reads the default and escape buttons before the key
        // closes it.
        driver.onMessageBox = [&](QMessageBox *box) {
            defaultButton = box->defaultButton() == box->button(QMessageBox::No) ? "No" : "not No";
            escapeButton = box->escapeButton() == box->button(QMessageBox::No) ? "No" : "not No";
            QTest::keyClick(box, Qt::Key(key));
        };
        test::press(controller, "But_EraseData");

        QCOMPARE(driver.messages, QStringList{"Are you sure you want to erase the data in the device?"});
        QCOMPARE(defaultButton, QString("No"));
        QCOMPARE(escapeButton, QString("No"));
        QCOMPARE(TransportFactory::demoLogger()->data().recordCount(), records);
        QVERIFY(controller.mainWindow()->isEnabled());
    }
};

QTEST_MAIN(TestEraseQuestion)
#include "tst_erase_question.moc"
