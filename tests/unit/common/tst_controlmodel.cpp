/*
 * Exercises ControlModel, a store of named control values with change rules, exclusive option
 * groups and an enabled state. It also tests wait_seconds, which waits for a time scaled by a Pace
 * while still running Qt events, and which a predicate can cancel. Signals are counted with
 * QSignalSpy and waits are timed with QElapsedTimer.
 */
#include "operations/controlmodel.h"
#include "common/waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace trovik;
using K = ControlModel::Kind;

class TestControlModel : public QObject
{
    Q_OBJECT
private slots:
    void rulesRunOnRealChangesOnly()
    {
        ControlModel m("w");
        m.define("Text_A", K::Text, "5");
        int runs = 0;
        m.addRule("Text_A", [&](const QString &name) {
            ++runs;
            if (m.number(name) > 10)
                m.setText(name, "10"); // a clamp re-enters once and stops
        });
        m.setText("Text_A", "5");
        QCOMPARE(runs, 0);
        m.setText("Text_A", "42");
        QCOMPARE(m.text("Text_A"), QString("10"));
        // Setting the unchanged 5 runs nothing. 42 runs the rule once, its clamp to 10 runs it a
        // second time, and 10 is not over 10, so runs ends at 2.
        QCOMPARE(runs, 2);
    }

    void optionArraysAreExclusive()
    {
        ControlModel m("w");
        m.defineOptions("Opt", {"a", "b", "c"}, 0);
        QSignalSpy spy(&m, &ControlModel::valueChanged);
        m.select("Opt", 2);
        QCOMPARE(m.selected("Opt"), 2);
        QCOMPARE(m.value("Opt(0)"), 0);
        // One select gives two valueChanged signals, and Opt(0) reads 0 after it. Selecting -1
        // leaves no option selected.
        QCOMPARE(spy.count(), 2);
        m.select("Opt", -1);
        QCOMPARE(m.selected("Opt"), -1);
    }

    void offMeansDisabledAndUnchecked()
    {
        ControlModel m("w");
        m.define("Check_X", K::Check, "x", 1);
        QSignalSpy state(&m, &ControlModel::stateChanged);
        m.setOff("Check_X");
        QVERIFY(!m.enabled("Check_X"));
        QCOMPARE(m.value("Check_X"), 0);
        QCOMPARE(state.count(), 1);
    }

    void waitSecondsProcessesEventsWithoutSpinning()
    {
        const Pace pace(1.0);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(wait_seconds(0.2, pace));
        QVERIFY(clock.elapsed() >= 200);
        // A 20 ms timer over a 200 ms wait would fire about ten times; five or more shows that the
        // wait kept the event loop running.
        QVERIFY(ticks >= 5); // events ran during the wait
    }

    void waitSecondsEndsOnCancel()
    {
        const Pace pace(1.0);
        bool cancel = false;
        QTimer::singleShot(30, [&] { cancel = true; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!wait_seconds(5, pace, [&] { return cancel; }));
        // cancel turns true after about 30 ms. The wait must then return false long before its 5
        // seconds.
        QVERIFY(clock.elapsed() < 2000);
    }

    void waitSecondsHonoursTheScale()
    {
        const Pace pace(0.01);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(wait_seconds(4, pace));
        // Scaled by 0.01, a 4-second wait must end in under a second.
        QVERIFY(clock.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(TestControlModel)
#include "tst_controlmodel.moc"
