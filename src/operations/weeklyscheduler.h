#pragma once
#include "operations/controlmodel.h"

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

    // A cell's or row button's caption after a click: A, B, "-", A ... (any
    // other caption starts again at A).
    static QString nextCaption(const QString &caption);
    static void Command1_Click(ControlModel &hauptform, int index);
    static void Command2_Click(ControlModel &hauptform, int row);

    static void setAllCaptions(ControlModel &hauptform, const QString &caption);
    static void setAllEnabled(ControlModel &hauptform, bool on);
    static int activeCells(const ControlModel &hauptform); // cells showing "A" or "B"
};

} // namespace trovik
