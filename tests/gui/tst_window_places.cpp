// The main window fits a 1024 x 600 screen with every control in reach and
// stands in the middle of a large one; the windows come back at the size and
// place the user left them, from one run to the next.
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace trovik;

namespace {

QWidget *topLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(className))
            return w;
    return nullptr;
}

} // namespace

class TestWindowPlaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    // 1024 x 600 less a title bar: every button and scheduler cell can be
    // scrolled into view, and nothing of the form is cut off for good.
    void fitsASmallScreen()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainOptions o;
        o.demo = true;
        MainController c(&prompts, o);
        c.startup();
        MainWindow *w = c.mainWindow();
        w->resize(1010, 560);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        QCOMPARE(w->size(), QSize(1010, 560));
        QVERIFY(w->grab().save(test::testOutputDir() + "/main-window-1024x600.png"));
        auto *scroll = w->findChild<QScrollArea *>("MainScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QStringList names;
        for (const auto &[name, key] : MainWindow::kButtonKeys)
            names << QLatin1String(name);
        names << "Command1(0)" << "Command1(167)" << "Command2(23)" << "Check_Schedul" << "Label_UTC" << "Image2";
        for (const QString &name : names) {
            auto *widget = w->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            scroll->ensureWidgetVisible(widget, 0, 0);
            const QRect inViewport(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(scroll->viewport()->rect().contains(inViewport),
                     qPrintable(name + QStringLiteral(" stays out of view")));
        }
    }

    // A maximised window shows the form in its middle, not in a corner with
    // the room all on one side.
    void standsInTheMiddleOfALargeWindow()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        MainWindow *w = c.mainWindow();
        w->resize(1700, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        QWidget *form = w->findChild<QWidget *>("MainForm");
        QVERIFY(form);
        const QRect r(form->mapTo(w, QPoint(0, 0)), form->size());
        QVERIFY2(std::abs(r.left() - (w->width() - r.right() - 1)) <= 1 && std::abs(r.top() - (w->height() - r.bottom() - 1)) <= 1,
                 qPrintable(QStringLiteral("form at %1,%2 %3x%4 in %5x%6").arg(r.x()).arg(r.y()).arg(r.width())
                                .arg(r.height()).arg(w->width()).arg(w->height())));
        QVERIFY(r.width() >= form->sizeHint().width() && r.height() >= form->sizeHint().height());
        QVERIFY(w->grab().save(test::testOutputDir() + "/main-window-large.png"));
    }

    // Size and place of the main window and of a dialog, kept in the
    // application folder and given back at the next start.
    void placesKeptForTheNextRun()
    {
        test::freshAppFolder();
        const QRect mainPlace(140, 90, 1000, 620);
        const QPoint dialogPlace(333, 222);
        {
            test::ScriptedPrompts prompts;
            MainController c(&prompts);
            c.startup();
            c.mainWindow()->setGeometry(mainPlace);
            c.mainWindow()->button("But_Estimate")->click();
            QWidget *estimate = topLevel("trovik::FormEstimate");
            QVERIFY(estimate && estimate->isVisible());
            estimate->move(dialogPlace);
            estimate->hide();
            c.mainWindow()->hide();
        }
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QCOMPARE(c.mainWindow()->geometry(), mainPlace);
        c.mainWindow()->button("But_Estimate")->click();
        QWidget *estimate = topLevel("trovik::FormEstimate");
        QVERIFY(estimate && estimate->isVisible());
        QCOMPARE(estimate->pos(), dialogPlace);
    }
};

QTEST_MAIN(TestWindowPlaces)
#include "tst_window_places.moc"
