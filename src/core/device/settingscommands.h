#pragma once
#include <QByteArray>
#include <QString>

namespace trovik {

struct UtcClockFields;

// The command lines of a settings write.

// "TS" with the UTC time for the device software: five characters with the
// sixteen-second slot below "3.1", six (minute, second) from "3.1"; each
// character's code is its value + 30. No check byte, no line end.
QByteArray timeSetText(const QString &softwareText, const UtcClockFields &utc);
// A write command: the text, its XOR check byte and CR LF.
QByteArray checkedCommand(const QByteArray &text);
// "TW" + 4-digit address + 2-digit value, upper-case hex.
QByteArray writeByteText(int address, int value);

} // namespace trovik
