#pragma once
#include "operations/batchreport.h"

#include <QString>

#include <array>

namespace trovik {

// One logger in a run over several ports: where it is, who it is, how far its
// steps got and what ended them. Plain values, copied from the port's worker
// to whoever shows them.
struct FleetRow {
    // The step states; the texts are BatchStatus's.
    enum class State { NotRun, Active, Done, Failed, Stopped, Skipped };
    // What ended the row early, when something did.
    enum class Detail {
        None,
        NoPort,             // the entry names no port
        PortNotOpened,      // the port did not open (portError)
        NoAnswer,           // the logger did not answer
        SettingsUnreadable, // the logger's settings could not be read
        Unsupported,        // the logger's software is too new to be written to
        NotConnected,       // a step needs a logger, but Connect was not chosen
        PortLost,           // the port went away
        ReadError,          // a record could not be read
        FileError,          // the data file could not be written (fileError)
        EraseUnconfirmed,   // no "DONE" to the erase
        EraseTooShort,      // the erase was over too soon
        SettingsRefused,    // the settings file cannot be written (settingsProblem)
        CompareMismatch,    // the settings read back differ
        WriteNoAnswer,      // a positive answer to the write was missing
        NoSerialLeft,       // the serial numbers ran out (65535)
        AlreadyServed,      // this logger was served in this watch already
        Stopped,            // Stop ended the row
    };

    QString port;
    int serialToWrite = -1; // the serial number this run gives the logger; -1: its own stays
    // The logger, once connected.
    bool identified = false;
    int serial = -1;
    QString name;
    QString software;
    QString hardware;

    std::array<State, 5> steps{}; // BatchRun::Step order
    int currentStep = -1;         // the step running, -1 none
    Detail detail = Detail::None;
    int detailStep = -1; // the step that met it
    QString portError;
    QString fileError;
    QString settingsProblem;

    // Read Data.
    qint64 records = -1; // -1: no file written
    int pagesDone = 0;
    int pagesExpected = 0;
    int pagesFromLogger = 0;
    int pagesFromStore = 0;
    QString file;
    BatchReadInfo read;
    // Write Settings: SHA-256 (hex) of the 128 bytes written and read back equal.
    QString settingsSha256;

    QDateTime started;
    bool finished = false;

    // A step failed or stopped, or the row could not do what was asked.
    bool failed() const;
    // 0..100 over the row's chosen steps, the read counted by its pages.
    int percent(const std::array<bool, 5> &chosen) const;
};

// The texts of a row, the same in the window and on the command line.
namespace FleetText {
QString state(FleetRow::State state);   // "", "Active", "Done", "Failed", "Stopped", "skipped"
QString detail(const FleetRow &row);    // what ended the row ("" when nothing did)
QString serial(const FleetRow &row);    // "1041", or "?" before the logger answered
// The row's result in one word or phrase: "Done", "Running", or the detail.
QString result(const FleetRow &row);
// "PORT [SERIAL] Read Data: Done", with the detail in brackets after a failure.
QString stepLine(const FleetRow &row, int step);
// The row as a line of the batch report.
BatchRecord record(const FleetRow &row);
} // namespace FleetText

} // namespace trovik
