#pragma once

#include "operations/prompts.h"

namespace trovik {

struct AppContext;

// "Settings to File": asks for a name and writes the settings fields to it.
// Cancel does nothing; a file that cannot be written shows "File Error" and
// leaves an existing file as it was.
void But_SaveSet_Click(AppContext &ctx);

// "Settings from File": asks for a file and applies its entries to the fields
// as a user's changes would. Cancel does nothing; a file that cannot be opened
// shows "File Error" and changes nothing. Lines that cannot be applied are
// skipped silently, unless not one line of the file is a setting: then
// noSettingsText() says that nothing was loaded. Values that are no numbers
// where a number belongs (or more than the field holds) are named in one
// message and the fields holding no number are marked.
void But_LoadSet_Click(AppContext &ctx);

// "The file holds no settings: nothing was loaded."
QString noSettingsText();

} // namespace trovik
