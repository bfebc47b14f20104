/*
 * Keeps LoggerSettings values inside what the logger accepts and supplies the factory defaults and
 * the scheduler-grid steps. The fieldLimits table serves both limitOf and the first pass of
 * normalise. normalise then applies the name, interval, retry and date rules in an order where
 * each later step sees the values the earlier ones left.
 */
#include "settings/settingsrules.h"

#include <algorithm>

namespace trovik {

namespace {

using LS = LoggerSettings;

void clampTo(double &v, double min, double max)
{
    if (v > max)
        v = max;
    else if (v < min)
        v = min;
}

} // namespace

const std::vector<FieldLimit> &fieldLimits()
{
    // Built once, on the first call; each row names a double member through a pointer-to-member,
    // so one loop can reach that field of any LoggerSettings.
    static const std::vector<FieldLimit> limits = {
        {&LS::gpsTimeout, 0, 65535},
        {&LS::positionsBeforeLog, 0, 255},
        {&LS::blackoutTime, 0, 14400},
        {&LS::recoveryInterval, 0, 65535},
        {&LS::speedThreshold, 0, 255},
        {&LS::serial, 0, 65535},
        {&LS::vibrationThreshold, 1, 119},
        {&LS::photoCount, 0, 60},
        {&LS::videoSeconds, 0, 900},
    };
    return limits;
}

const FieldLimit &limitOf(double LoggerSettings::*field)
{
    // Linear search by member pointer; a field without a row gets the shared sentinel, whose null
    // field callers must test before using its limits.
    for (const FieldLimit &l : fieldLimits())
        if (l.field == field)
            return l;
    static const FieldLimit none{nullptr, 0, 0};
    return none;
}

double retryWithin(double retry, double intervalA, double intervalB, bool scheduler)
{
    // Example: retry 400, A 300 and B 120 with the scheduler on gives interval 120 and returns
    // 119; with it off the result is 299. A retry equal to the interval is kept.
    const double interval = scheduler ? std::min(intervalA, intervalB) : intervalA;
    return retry > interval ? interval - 1 : retry;
}

void normalise(LS &s)
{
    for (const FieldLimit &l : fieldLimits()) {
        // Rows with a min of 0 only cap the value; only a row with a positive min, here
        // vibrationThreshold, raises values below it.
        double &v = s.*l.field;
        if (v > l.max)
            v = l.max;
        else if (l.min > 0 && v < l.min)
            v = l.min;
    }
    if (s.name.size() > kDeviceNameMax)
        s.name = s.name.left(kDeviceNameMax);

    // Advanced Syncmode is cleared before the intervals are clamped, so the one-minute-to-an-hour
    // range applies only with the scheduler on.
    if (!s.scheduler)
        s.advancedSync = false;
    if (s.advancedSync)
        s.synchronous = false;
    for (double *interval : {&s.intervalMain, &s.intervalA, &s.intervalB}) {
        *interval = std::min(*interval, kIntervalMax);
        if (s.advancedSync)
            clampTo(*interval, kSyncIntervalMin, kSyncIntervalMax);
    }
    // Runs after the interval clamp so the retry delay is checked against the final intervals.
    s.retryDelay = retryWithin(s.retryDelay, s.intervalA, s.intervalB, s.scheduler);

    for (LS::Date *d : {&s.delayedStart, &s.recoveryStart, &s.stopRecording}) {
        // Only upper limits: a date field below its range stays as it is.
        d->hour = std::min(d->hour, kDateHourMax);
        d->day = std::min(d->day, kDateDayMax);
        d->month = std::min(d->month, kDateMonthMax);
        d->year = std::min(d->year, kDateYearMax);
    }
}

LoggerSettings defaultSettings(const QDate &utcToday, const LoggerSettings *keepIdentity)
{
    LS s;
    if (keepIdentity) {
        s.hwMajor = keepIdentity->hwMajor;
        s.hwMinor = keepIdentity->hwMinor;
        s.swMajor = keepIdentity->swMajor;
        s.swMinor = keepIdentity->swMinor;
        s.softwareVersion = keepIdentity->softwareVersion;
        s.serial = keepIdentity->serial;
        s.name = keepIdentity->name;
    } else {
        s.softwareVersion = QStringLiteral("n/a");
        s.name = QStringLiteral("Trovik");
    }
    s.intervalMain = 60;
    s.intervalA = 60;
    s.intervalB = 300;
    s.gpsTimeout = 90;
    s.recoveryInterval = 60;
    s.speedThreshold = 20;
    s.fastInterval = 8;
    s.lock3D = true;
    s.keepAlive = true;
    s.logBattery = true;
    s.vibrationThreshold = 30;
    s.camera = LS::Camera::Off;
    s.photoCount = 1;
    s.videoSeconds = 15;
    for (auto &day : s.schedule)
        day.fill(LS::Slot::A);
    const struct {
        LS::Date LS::*date;
        double hour;
    } groups[] = {{&LS::delayedStart, 12}, {&LS::recoveryStart, 14}, {&LS::stopRecording, 13}};
    for (const auto &g : groups) {
        LS::Date &d = s.*g.date;
        d.enabled = false;
        d.hour = g.hour;
        d.day = utcToday.day();
        d.month = utcToday.month();
        d.year = utcToday.year() % 100;
    }
    return s;
}

LoggerSettings::Slot nextSlot(LoggerSettings::Slot slot)
{
    switch (slot) {
    case LS::Slot::A:
        return LS::Slot::B;
    case LS::Slot::B:
        return LS::Slot::Off;
    case LS::Slot::Off:
        // Off and any value outside the enum wrap round to A.
        break;
    }
    return LS::Slot::A;
}

int activeSlots(const LoggerSettings &s)
{
    int n = 0;
    for (const auto &day : s.schedule)
        n += static_cast<int>(std::count_if(day.begin(), day.end(), [](LS::Slot x) { return x != LS::Slot::Off; }));
    return n;
}

void setScheduleRow(LoggerSettings &s, int hour, LoggerSettings::Slot slot)
{
    // An hour outside 0..Hours-1 is ignored and nothing changes.
    if (hour < 0 || hour >= LS::Hours)
        return;
    for (auto &day : s.schedule)
        day[hour] = slot;
}

} // namespace trovik
