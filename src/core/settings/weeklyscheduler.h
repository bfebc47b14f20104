#pragma once
#include "common/controlmodel.h"
#include "settings/settingsimage.h"

#include <functional>

namespace trovik {

// The weekly hour-by-hour grid of the main window. Cell Command1(7h + d) is
// hour h (0..23), day d (0 = Sunday .. 6); its caption ("A", "B", "-") is the
// only store of its state. Command2(h) sets a whole row.
class WeeklyScheduler
{
public:
    static constexpr int Hours = 24;
    static constexpr int Days = 7;
    static constexpr int Cells = Hours * Days;

    static QString cell(int index);          // "Command1(index)"
    static QString cell(int hour, int day);  // "Command1(7h + d)"
    static QString rowButton(int hour);      // "Command2(hour)"

    // Cells, row buttons, day and hour labels and the UTC note.
    static void define(ControlModel &hauptform);
    // Check_Schedul enables the grid and decides whether Advanced Syncmode may be used.
    static void installRules(ControlModel &hauptform, std::function<bool()> adminMode);

    static void Command1_Click(ControlModel &hauptform, int index);
    static void Command2_Click(ControlModel &hauptform, int row);

    static void setAllCaptions(ControlModel &hauptform, const QString &caption);
    static void setAllEnabled(ControlModel &hauptform, bool on);
    static int activeCells(const ControlModel &hauptform); // cells showing "A" or "B"

    // Block B bytes 1..48: byte 2h+1 the "A" day mask, byte 2h+2 the "B" mask, day d = bit (7 - d).
    static void encode(const ControlModel &hauptform, SettingsImage::Block &blockB);
    // Shows the masks of a block; every row button shows "-" afterwards.
    static void decode(ControlModel &hauptform, const SettingsImage::Block &blockB);
};

} // namespace trovik
