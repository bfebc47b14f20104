#pragma once
#include <QString>

#include <iterator>

namespace trovik {

// What a batch run does and where its files go. The window's batch dialog
// keeps it in step with its boxes; the command-line tool fills it from its
// options and ticks nothing.
struct BatchOptions {
    // The steps, run in this order on each logger.
    bool connect = false;
    bool readData = false;
    bool eraseData = false;
    bool writeSettings = false;
    bool disconnect = false;
    // "Keep Device Specifics": Write Settings in a run keeps the logger's own
    // name and voltage thresholds. Ticked from start-up, as the dialog's box.
    bool keepDeviceSpecifics = true;
    // Admin mode: Write Settings gives the logger `nextSerial` (the text as
    // typed), and with autoIncrementSerial a run without a failure adds 1 to
    // it. The dialog's one box "Auto increment serial#" chooses both.
    bool writeSerial = false;
    bool autoIncrementSerial = false;
    QString nextSerial;
    // Where Read Data writes: the folder with its trailing separator, and the
    // extension with its point in lower case. Set by the dialog's Set Folder;
    // empty: the application folder and CSV.
    QString folder;
    QString suffix;
    // The parts of Read Data's file name after the date: the logger's serial,
    // its name. Without namingGiven the Setup window's choice counts.
    bool namingGiven = false;
    bool addSerial = false;
    bool addName = false;

    // The step of BatchRun::Step `step` is chosen.
    bool runs(int step) const
    {
        const bool chosen[] = {connect, readData, eraseData, writeSettings, disconnect};
        return step >= 0 && step < int(std::size(chosen)) && chosen[step];
    }
};

} // namespace trovik
