#pragma once

namespace trovik {
// The program version shown in the title, the splash window, setup.cfg and the log.
inline constexpr const char *kAppVersion = "4.2";
inline constexpr const char *kAppTitle = "Trovik GPS Control";
inline constexpr const char *kMainWindowTitle = "Trovik GPS Control Center v";
} // namespace trovik
