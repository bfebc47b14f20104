#pragma once
// Pressing a main-window button in a test, and waiting for what it started.
#include "demo/transportfactory.h"
#include "fakes/testenv.h"
#include "loggerconfig.h"
#include "operations/programpace.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace trovik::test {

// Presses `button` and returns once the operation it started has ended: the
// exchanges of some buttons go on after their handler has returned.
inline void press(MainController &c, const char *button)
{
    c.mainWindow()->button(button)->click();
    if (!QTest::qWaitFor([&c] { return !c.busy(); }, 120000))
        QFAIL("the operation did not end");
}

// The main window in a fresh application folder with the demo logger as
// `config` says chosen, at `pace` (a fiftieth of real time unless given);
// not connected yet.
inline std::unique_ptr<MainController> demoWindow(Prompts &prompts, const emu::LoggerConfig &config,
                                                  Pace pace = Pace(0.02))
{
    setProgramPace(pace);
    freshAppFolder();
    TransportFactory::setDemoConfig(config);
    MainOptions options;
    options.demo = true;
    auto c = std::make_unique<MainController>(&prompts, options);
    c->startup();
    c->mainWindow()->portCombo()->setCurrentIndex(0);
    emit c->mainWindow()->portCombo()->activated(0);
    return c;
}

} // namespace trovik::test
