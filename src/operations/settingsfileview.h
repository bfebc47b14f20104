#pragma once
#include "settings/settingsfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trovik {

// Settings files as a window that has just started would load them: its
// fields, captions and field rules, without a window or a logger.

// The settings of a fresh start (no logger attached) as a settings file.
QByteArray freshSettingsFile();

// A settings file loaded over the settings of a fresh start.
struct FreshLoad
{
    bool opened = false;
    QString openError; // why the file could not be opened
    SettingsFile::LoadResult result;
    // A value the file gives a number field that is no number, or more than
    // the field holds: one line each.
    QStringList numberLines;
    // Write Settings' refusal of the fields that then hold no number; empty when every one does.
    QString noNumber;
    // With `inWords`: each field's caption and value, the voltage thresholds
    // in volts, the weekly scheduler as a grid and the lines loading skips.
    QString words;
};
FreshLoad loadOverFreshStart(const QString &path, bool inWords = false);

} // namespace trovik
