#pragma once
#include <QString>
#include <QtGlobal>

namespace trovik {

// The battery model's fixed figures and its pure functions: the empirical
// time-to-first-fix curve, the run-time text and the result label texts.
namespace BatteryModel {

// Charge in mAh drained per simulated second.
inline constexpr double kDrainWarm = 0.0058;     // acquiring, normal start (20.88 mA)
inline constexpr double kDrainCold = 0.0097;     // acquiring after a cold start (34.92 mA)
inline constexpr double kDrainSleep = 0.00002;   // between fixes and in "-" hours (0.072 mA)
inline constexpr double kDrainLed = 0.000065;    // status LED, unless disabled (0.234 mA)

inline constexpr double kStopFraction = 0.05;    // run ends at 5 % of the nominal capacity
inline constexpr qint32 kColdStartAge = 7200;    // sleep seconds after which a fix starts cold
inline constexpr qint32 kInitialAge = 36000;     // so the first fix is always cold
inline constexpr double kCapacityMin = 50;
inline constexpr double kCapacityMax = 20000;

inline constexpr double kTemperatureFactor[3] = {1.0, 0.93, 0.8};

enum Condition { Perfect = 0, Good = 1, Ok = 2, Poor = 3, Custom = 4 };

} // namespace BatteryModel

// Time to first fix in seconds for a receiver whose last fix is `age` seconds
// old. `custom_ttf` is the user's own TTF, used as it stands for condition 4.
// Without a required 3D lock the modelled TTFs are 5 % shorter.
double TTF_s(qint32 age, int condition, bool require_3d, double custom_ttf);

// "d days, h hours, m minutes" (seconds dropped; plural words for every count).
QString uptimeToDHMS(qint32 seconds);

// Whole number with one leading sign position: " 1235", "-3".
QString signedWhole(double value);

// Result texts of the simulator dialog.
QString simTimeText(qint32 sim_seconds);              // "Time: 0 days, ..."
QString simCapacityText(double remaining_capacity);   // "Capacity remaining:  1235 mAh"
QString simPositionsText(qint32 positions);           // "Positions:  17"
QString simTtfText(double fix_ttf, bool cold_start);  // "TTF:  30s, Cold Start"

// Which interval the race warning names.
enum class RaceWarning : int { None = 0, A = 1, B = 2, Plain = 3 };
QString raceWarningText(RaceWarning which);
QString simNoteText();
bool capacityAccepted(double nominal);

} // namespace trovik
