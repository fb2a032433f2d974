/*
 * Copies the fade's settings out of and into a stored block of any length, touching only the bytes
 * that the block holds.
 */
#include "luma_fade_settings.h"

#include <cstring>

LumaFadeSettings ReadLumaFadeSettings(const void* block, std::size_t bytes) {
    LumaFadeSettings settings = kDefaultLumaFadeSettings;
    // Starting from the defaults makes partial copies work: a 1-byte block supplies lumaSource and
    // leaves fadeDirection at 1.
    if (block != nullptr) std::memcpy(&settings, block, bytes < sizeof settings ? bytes : sizeof settings);
    return settings;
}

void WriteLumaFadeSettings(const LumaFadeSettings& settings, void* block, std::size_t bytes) {
    if (block == nullptr) return;
    auto* stored = static_cast<std::int8_t*>(block);
    if (bytes > 0) stored[0] = settings.lumaSource;
    if (bytes > 1) stored[1] = settings.fadeDirection;
}
