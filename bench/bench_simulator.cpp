// Battery simulator speed: simulated seconds per wall second of the engine,
// of a whole dialog run (window events handled in slices) and of the plain
// per-second loop, and how fast the dialog answers "Close" during a run.
#include "operations/controlmodel.h"
#include "operations/controls/siminputcontrols.h"
#include "operations/prompts.h"
#include "simulator/batterysimulation.h"
#include "simulator/referencesimulation.h"
#include "simulator/siminputs.h"
#include "ui/formestimate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace trovik;
using Clock = std::chrono::steady_clock;

namespace {

// Shows nothing, answers No to every question and returns an empty file choice, so a dialog run
// never waits on a prompt.
class SilentPrompts : public Prompts
{
public:
    void message(const QString &, const QString &, Icon) override {}
    bool askYesNo(const QString &, const QString &, Icon) override { return false; }
    FileChoice openFile(const FileRequest &) override { return {}; }
    FileChoice saveFile(const FileRequest &) override { return {}; }
};

// Fills a main-window model with the controls the estimate reads: 3D lock on, LED, schedule and
// sync off, interval A as given, interval B 300, delay 0, and each of the 168 Command1 items a
// button reading "A".
void defineMainSettings(ControlModel &m, const QString &intervalA)
{
    using K = ControlModel::Kind;
    m.define(QStringLiteral("Check_3D"), K::Check, {}, 1);
    m.define(QStringLiteral("Check_LED"), K::Check, {}, 0);
    m.define(QStringLiteral("Check_Schedul"), K::Check, {}, 0);
    m.define(QStringLiteral("Check_Sync"), K::Check, {}, 0);
    m.define(QStringLiteral("Text_T_A"), K::Text, intervalA);
    m.define(QStringLiteral("Text_T_B"), K::Text, QStringLiteral("300"));
    m.define(QStringLiteral("Text_Delay"), K::Text, QStringLiteral("0"));
    for (int i = 0; i < 168; ++i)
        m.define(ControlModel::item(QStringLiteral("Command1"), i), K::Button, QStringLiteral("A"));
}

double secondsOf(QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Times simulateToEnd as the best of five runs, then the reference simulation once. Both rates are
// simulated seconds over wall seconds in millions. For example, 3,888,000 simulated seconds in 40
// ms gives 97.2 M per wall second.
void benchEngine(const char *label, const SimInputs &in)
{
    // Best of a few runs: the machine is shared.
    double best = 1e9;
    SimOutcome o;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        o = simulateToEnd(in);
        best = std::min(best, secondsOf(t));
    }
    QElapsedTimer t;
    t.start();
    const ReferenceRun ref = referenceSimulation(in);
    const double refTime = secondsOf(t);
    // Only sim_seconds, remaining capacity and positions are compared, so the reference's other
    // fields could differ without "DIFFER" showing.
    const bool same = ref.state.sim_seconds == o.state.sim_seconds
                      && ref.state.remaining_capacity == o.state.remaining_capacity
                      && ref.state.positions == o.state.positions;
    std::printf("%-28s %11d s simulated (%6.1f days), %7d positions\n", label, o.state.sim_seconds,
                o.state.sim_seconds / 86400.0, o.state.positions);
    std::printf("  engine     %8.2f ms per run  %7.1f M simulated s per wall s\n", best * 1e3,
                o.state.sim_seconds / best / 1e6);
    std::printf("  reference  %8.2f ms per run  %7.1f M simulated s per wall s  (results %s)\n",
                refTime * 1e3, o.state.sim_seconds / refTime / 1e6, same ? "identical" : "DIFFER");
}

// Check_Show chooses realtime before the dialog opens. processEvents lets the dialog come up
// before the first click. Each click on Command1 returns only when the run has ended, so the best
// of three clicks is a whole run, chart included.
void benchDialogRun(const char *label, const QString &intervalA, bool realtime)
{
    ControlModel main(QStringLiteral("hauptform"));
    defineMainSettings(main, intervalA);
    SilentPrompts prompts;
    FormEstimate dlg(main, prompts, [](bool) {});
    dlg.model().setValue(QStringLiteral("Check_Show"), realtime ? 1 : 0);
    dlg.But_Estimate_Click();
    QApplication::processEvents();
    auto *start = dlg.findChild<QPushButton *>(QStringLiteral("Command1"));
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        start->click();
        best = std::min(best, secondsOf(t));
    }
    // The simulated seconds for the rate come from a separate engine run on the inputs read from
    // both models. The dialog's best click time is the divisor.
    const SimOutcome o = simulateToEnd(readSimInputs(main, dlg.model()));
    std::printf("  %-10s %8.2f ms per run  %7.1f M simulated s per wall s  (%s, chart included)\n",
                realtime ? "realtime" : "dialog", best * 1e3, o.state.sim_seconds / best / 1e6, label);
}

// The loop as first written: window events handled every simulated second.
void benchEventsEverySecond(const SimInputs &in)
{
    QElapsedTimer t;
    t.start();
    // The callback runs once per simulated second, so the printed figure is mostly the cost of
    // processEvents that many times.
    const ReferenceRun ref = referenceSimulation(
        in, [](SimInputs &, SimState &) { QCoreApplication::processEvents(); });
    const double s = secondsOf(t);
    std::printf("  events every second %8.2f ms per run  %7.1f M simulated s per wall s\n", s * 1e3,
                ref.state.sim_seconds / s / 1e6);
}

// Posts a "Close" click from another thread at a known instant during a long
// run and measures when the dialog handles it.
void benchCloseLatency()
{
    // Schedule on, with only every third hourly cell at "A" and the rest "-". Text_Capa is set to
    // 20000, so one run outlasts the poster's latest sleep.
    ControlModel main(QStringLiteral("hauptform"));
    defineMainSettings(main, QStringLiteral("3600"));
    main.setValue(QStringLiteral("Check_Schedul"), 1);
    for (int i = 0; i < 168; ++i)
        main.setText(ControlModel::item(QStringLiteral("Command1"), i), i % 3 ? QStringLiteral("-")
                                                                             : QStringLiteral("A"));
    SilentPrompts prompts;
    FormEstimate dlg(main, prompts, [](bool) {});
    dlg.model().setText(QStringLiteral("Text_Capa"), QStringLiteral("20000"));
    auto *start = dlg.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *close = dlg.findChild<QPushButton *>(QStringLiteral("Command2"));

    std::vector<double> latencies, ends;
    // In round r the poster sleeps 150 + 37·r ms, so across the ten rounds the Close click lands
    // between 150 and 483 ms into the run.
    for (int round = 0; round < 10; ++round) {
        dlg.But_Estimate_Click();
        QApplication::processEvents();
        // The post time crosses threads as a raw steady-clock count in an atomic. handled is
        // written on this thread by the clicked slot.
        std::atomic<long long> posted{0};
        Clock::time_point handled{};
        auto conn = QObject::connect(close, &QPushButton::clicked, [&] { handled = Clock::now(); });
        std::thread poster([&, round] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * round));
            posted = Clock::now().time_since_epoch().count();
            // A queued call makes the click run in the event handling the dialog does during its
            // run, not on the poster thread.
            QMetaObject::invokeMethod(close, "click", Qt::QueuedConnection);
        });
        start->click(); // returns when the run has ended
        const Clock::time_point ended = Clock::now();
        poster.join();
        QObject::disconnect(conn);
        // Rebuilds the time point from the stored count, so handled − t0 is the wait from posting
        // to handling.
        const Clock::time_point t0{Clock::duration(posted.load())};
        latencies.push_back(std::chrono::duration<double, std::milli>(handled - t0).count());
        ends.push_back(std::chrono::duration<double, std::milli>(ended - handled).count());
    }
    // Sorting makes index size/2 the median. With ten runs that is index 5, the upper of the two
    // middle values.
    std::sort(latencies.begin(), latencies.end());
    std::printf("\"Close\" posted during a run (%zu runs): handled after median %.2f ms, max %.2f ms "
                "(target 50 ms); run ended %.3f ms after the click at most\n",
                latencies.size(), latencies[latencies.size() / 2], latencies.back(),
                *std::max_element(ends.begin(), ends.end()));
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform only when none is set, so the bench runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform complains about raise() and size hints; keep the figures readable.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });

    // Apart from interval A, both inputs keep their SimInputs defaults, which are the settings the
    // banner line describes.
    SimInputs hourly;
    hourly.interval_a = 3600;
    SimInputs minute;
    minute.interval_a = 60;
    std::printf("Battery simulator, 450 mAh, Perfect, 3D lock, LED on, realtime off\n\n");
    benchEngine("interval 3600 s:", hourly);
    benchDialogRun("window events in 20 ms slices", QStringLiteral("3600"), false);
    benchDialogRun("labels refreshed per slice", QStringLiteral("3600"), true);
    std::printf("\n");
    benchEngine("interval 60 s:", minute);
    benchDialogRun("window events in 20 ms slices", QStringLiteral("60"), false);
    // Only the 60 s case runs the per-second event loop, the slowest of the figures.
    benchEventsEverySecond(minute);
    std::printf("\n");
    benchCloseLatency();
    std::printf("target: at least 50 M simulated seconds per wall second\n");
    return 0;
}
