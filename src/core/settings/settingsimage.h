#pragma once
#include <array>
#include <cstdint>

namespace trovik {

// The program's copy of the logger's settings memory: blocks as last read
// (image_a/b/c from device addresses 0x1000, 0x1080, 0x1040) and as encoded for
// the next write (write_a/b). Every array is indexed 1..64 like the device
// documentation; element 0 is unused.
struct SettingsImage {
    using Block = std::array<std::uint8_t, 65>;
    Block image_a{};
    Block image_b{};
    Block image_c{};
    Block write_a{};
    Block write_b{};
};

} // namespace trovik
