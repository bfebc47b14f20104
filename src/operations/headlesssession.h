#pragma once
#include "operations/session.h"

namespace trovik {

// A session without the window, opened on `appFolder` with the settings
// fields at their defaults for today. The command-line tool and the device
// tests run the buttons' handlers on it.
class HeadlessSession : public Session
{
public:
    HeadlessSession(const QString &appFolder, Prompts &prompts);
};

} // namespace trovik
