#pragma once
#include <array>

namespace trovik {

// Everything one simulation run reads from the windows, as plain values, so
// the engine, the reference loop, the command-line tool and the tests share it
// (controls/siminputcontrols.h reads them from the windows).
struct SimInputs {
    double nominal_capacity = 450;   // Text_Capa, mAh
    int condition = 0;               // selected Option1 item, 0..4
    double custom_ttf = 10;          // Text_TTF, used for condition 4
    int temperature = 0;             // selected Option2 item, 0..2
    bool require_3d = true;          // Check_3D not 0
    bool led_disabled = false;       // Check_LED is 1
    bool scheduler = false;          // Check_Schedul not 0
    bool sync = false;               // Check_Sync is 1
    double interval_a = 60;          // Text_T_A
    double interval_b = 300;         // Text_T_B
    double delay = 0;                // Text_Delay, added to every TTF
    // Weekly grid, cell 7 * hour + day: 'A', 'B' or '-' (any other caption is off).
    std::array<char, 168> grid;

    SimInputs() { grid.fill('A'); }
};

} // namespace trovik
