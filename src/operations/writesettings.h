#pragma once
#include <QByteArray>
#include <QString>

namespace trovik {

struct AppContext;
struct UtcClockFields;

// "Write Settings": checks the settings for plausibility, sets the logger's
// clock, erases and rewrites settings blocks A and B byte by byte, reads
// everything back and compares. Shows one outcome message (no success box in a
// batch run) and sets ctx.operation_ok only when the settings were written and
// read back equal. Every path after the checks ends with the window enabled,
// "Please Wait" hidden and the idle poll back on.
void But_WriteSet_Click(AppContext &ctx);

// "TS" with the UTC time for the device software: five characters with the
// sixteen-second slot below "3.1", six (minute, second) from "3.1"; each
// character's code is its value + 30. No check byte, no line end.
QByteArray timeSetText(const QString &softwareText, const UtcClockFields &utc);
// The "Write time: " digits of the same time, numbers written without separators.
QString writeTimeDigits(const QString &softwareText, const UtcClockFields &utc);
// A write command: the text, its XOR check byte and CR LF.
QByteArray checkedCommand(const QByteArray &text);
// "TW" + 4-digit address + 2-digit value, upper-case hex.
QByteArray writeByteText(int address, int value);

} // namespace trovik
