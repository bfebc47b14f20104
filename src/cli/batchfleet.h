#pragma once
#include "operations/batchoptions.h"

#include <QByteArray>
#include <QStringList>

namespace trovikctl {

// "trovikctl batch" on several loggers at once, as its command line asked.
struct FleetCommand {
    trovik::BatchOptions steps; // steps, specifics, first serial, folder, format, naming
    QString settingsPath;       // --write
    QByteArray settingsBytes;
    QStringList ports;          // --port, in the order given
    bool allPorts = false;      // every port of the computer (with demo: the demo hub)
    bool demo = false;
    bool watch = false;         // serve loggers as they are plugged in
    bool again = false;
    int jobs = 0;               // 0: all at once
};

// Runs it: one line per step and logger as it ends, the failed loggers at
// the end. Exit status 0 when every step of every logger succeeded, else 1.
int runFleetBatch(const FleetCommand &command);

} // namespace trovikctl
