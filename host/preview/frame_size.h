#pragma once
// The frame sizes the preview renders, and --size as the user types it.

#include <cstdint>
#include <string>

constexpr std::int32_t kMaxSide = 16384;
// The most pixels of a frame or a picture: what a render holds at once (both
// pictures, the frame, its PNG, about 24 bytes a pixel) stays well inside the
// address space of a 32-bit process.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;  // 8192 x 4096

// "WxH is more pixels than ...": the message for a size beyond kMaxPixels, or empty.
std::string TooManyPixels(std::int32_t columns, std::int32_t rows);

// "WIDTHxHEIGHT", each a whole number from 1 to kMaxSide, kMaxPixels at most
// in all; false with a message.
bool ParseSize(const std::string& text, std::int32_t& columns, std::int32_t& rows, std::string& error);
