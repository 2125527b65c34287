#pragma once
// Two 16-bit words packed into one 32-bit value, low word first, as the Windows messages
// that carry a width and a height (or two ids) in one parameter expect them.
#include <cstdint>

namespace platform {

constexpr uint32_t WORDSTODWORD(uint16_t low, uint16_t high) { return uint32_t(low) + uint32_t(high) * 65536u; }

} // namespace platform
