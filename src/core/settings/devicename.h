#pragma once
#include "settings/settingsimage.h"

#include <QByteArrayView>
#include <QString>

namespace trovik {

// The logger's name as it is shown and written: the characters of its name
// bytes above 27 (control codes and the zero padding are not part of it),
// read as Latin-1.
QString deviceNameFromBytes(QByteArrayView bytes);

// The name held in bytes 21..40 of settings block A.
QString deviceNameOf(const SettingsImage::Block &a);

// The characters of a name that the logger cannot keep: it stores one byte
// per character, read as Latin-1, and drops bytes of 27 and below. Empty
// when the whole name can be stored.
QString unstorableNameCharacters(const QString &name);

} // namespace trovik
