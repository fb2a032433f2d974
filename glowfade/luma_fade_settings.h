#pragma once
// The settings block that the host stores with a luminance fade, behind the
// record's settings handle: exactly 4 bytes, zero-filled when the plug-in
// creates it. It travels with the user's project, so it is read defensively.

#include <cstddef>
#include <cstdint>

struct LumaFadeSettings {
    // Both flags are signed bytes tested only against zero: any nonzero byte
    // counts as set. The dialog writes only 0 or 1.
    std::int8_t lumaSource;     // nonzero: the In image's brightness drives the fade; 0: the Out image's
    std::int8_t fadeDirection;  // nonzero: bright pixels change first; 0: dark pixels first
    std::uint8_t reserved[2];   // 0
};

static_assert(sizeof(LumaFadeSettings) == 4, "the stored block is 4 bytes");
static_assert(offsetof(LumaFadeSettings, lumaSource) == 0, "lumaSource is byte 0");
static_assert(offsetof(LumaFadeSettings, fadeDirection) == 1, "fadeDirection is byte 1");
static_assert(offsetof(LumaFadeSettings, reserved) == 2, "bytes 2 and 3 are reserved");

// A block the plug-in creates: the Out image's brightness, bright pixels first.
constexpr LumaFadeSettings kDefaultLumaFadeSettings = {0, 1, {0, 0}};

// Reads a stored block of the given size. A byte that the block does not hold
// (a NULL block, or one shorter than 4 bytes) reads as its default, so a
// damaged block never leads to a read outside it.
LumaFadeSettings ReadLumaFadeSettings(const void* block, std::size_t bytes);

// Writes lumaSource and fadeDirection into bytes 0 and 1, as far as the block
// reaches; the reserved bytes stay as they are.
void WriteLumaFadeSettings(const LumaFadeSettings& settings, void* block, std::size_t bytes);
