/*
 * Parses a typed frame size such as 1920x1080 in two steps: each side must pass on its own, then
 * the pair must stay within the pixel limit.
 */
#include "frame_size.h"

#include <charconv>

namespace {

// Digits only (no sign, no spaces), from 1 to kMaxSide.
bool ParseSide(const char* first, const char* last, std::int32_t& side) {
    // from_chars would accept a leading minus for a signed type, so the first character must be a
    // digit; an empty side, as in "x480", stops here too.
    if (first == last || *first < '0' || *first > '9') return false;
    const std::from_chars_result parsed = std::from_chars(first, last, side);
    return parsed.ec == std::errc() && parsed.ptr == last && side >= 1 && side <= kMaxSide;
}

}  // namespace

bool ParseSize(const std::string& text, std::int32_t& columns, std::int32_t& rows, std::string& error) {
    const std::size_t x = text.find('x');
    std::int32_t c = 0, r = 0;
    const char* begin = text.data();
    // A second x, as in 640x480x2, leaves the second side with unread text, so it fails.
    if (x == std::string::npos || !ParseSide(begin, begin + x, c) ||
        !ParseSide(begin + x + 1, begin + text.size(), r)) {
        error = "--size takes WIDTHxHEIGHT, both from 1 to " + std::to_string(kMaxSide) + ", not \"" + text + "\"";
        return false;
    }
    if (!TooManyPixels(c, r).empty()) {
        error = "--size " + TooManyPixels(c, r);
        return false;
    }
    // Written last, so a refused size leaves the caller's values untouched.
    columns = c;
    rows = r;
    return true;
}

std::string TooManyPixels(std::int32_t columns, std::int32_t rows) {
    // The limit itself passes: 16384x2048 is exactly 33554432 pixels, while 8192x4097 is refused.
    if (std::int64_t{columns} * rows <= kMaxPixels) return "";
    return std::to_string(columns) + "x" + std::to_string(rows) + ", more pixels than the preview renders: at most " +
           std::to_string(kMaxPixels) + ", such as 8192x4096";
}
