/*
 * Builds the main-window controls, wraps them in a SettingsModel whose admin-mode check reads the
 * admin field, and loads the defaults for a fixed date, so each fixture starts from the same
 * state.
 */
#pragma once
// A main-window model with the settings controls, defaults loaded.
#include "operations/controls/mainwindowcontrols.h"
#include "operations/settingsmodel.h"

#include <memory>

namespace trovik::test {

struct SettingsFixture {
    ControlModel main{QStringLiteral("hauptform")};
    std::unique_ptr<SettingsModel> s;
    bool admin = false;

    SettingsFixture()
    {
        defineMainWindowControls(main);
        s = std::make_unique<SettingsModel>(main);
        s->setAdminModeSource([this] { return admin; });
        s->load_defaults(false, QDate(2024, 3, 7));
    }
    ControlModel &cfg() { return s->config(); }
    ControlModel &cam() { return s->camera(); }
};

} // namespace trovik::test
