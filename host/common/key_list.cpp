/*
 * Turns a typed key list into a name and checked keys, or into a message that says what is wrong.
 * ParseKeyList splits the text at the first '=' and then at commas, and has ParseTime and
 * ParseValue judge the two halves of each key. It stops at the first fault, and the list may then
 * hold a name and some keys, so it is to be used only after a true result.
 */
#include "key_list.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A parameter's range is a pair of 32-bit integers, which the editor's float
// and integer key forms both hold: a value beyond them suits no parameter.
constexpr std::int32_t kLowestValue = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighestValue = std::numeric_limits<std::int32_t>::max();

bool ParseTime(const std::string& text, std::int32_t& time) {
    // Four characters are enough for 1000 and keep atoi far from overflow. Signs and spaces fail
    // the digit test below.
    if (text.empty() || text.size() > 4) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    time = std::atoi(text.c_str());
    return time <= 1000;
}

bool ParseValue(const std::string& text, double& value) {
    // Without this test an empty text would pass as 0, since strtod would stop at its end.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an old error would reject a good
    // value.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "30x"; isfinite refuses "inf" and "nan", which
    // strtod accepts.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

std::string NormalisedParameterName(const std::string& name) {
    std::string normalised;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            normalised += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return normalised;
}

bool ParseKeyList(const std::string& text, KeyList& list, std::string& error) {
    const std::string quoted = "--key \"" + text + "\": ";
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || NormalisedParameterName(text.substr(0, equals)).empty()) {
        error = quoted + "expected NAME=TIME:VALUE,TIME:VALUE,...";
        return false;
    }
    list.name = text.substr(0, equals);
    list.keys.clear();
    const std::string keys = text.substr(equals + 1);
    std::size_t start = 0;
    // With <=, a trailing comma or nothing after '=' still yields one empty key, which is refused.
    // "0:0,1000:50" is read from positions 0 and 4, then start becomes 12, past the size of 11.
    while (start <= keys.size()) {
        std::size_t comma = keys.find(',', start);
        if (comma == std::string::npos) comma = keys.size();
        const std::string key = keys.substr(start, comma - start);
        const std::size_t colon = key.find(':');
        EditorKey parsed{};
        if (colon == std::string::npos || !ParseTime(key.substr(0, colon), parsed.time) ||
            !ParseValue(key.substr(colon + 1), parsed.value)) {
            error = quoted + "key \"" + key + "\" is not TIME:VALUE with TIME a whole number from 0 to 1000";
            return false;
        }
        if (parsed.value < kLowestValue || parsed.value > kHighestValue) {
            error = quoted + "value " + key.substr(colon + 1) + " is outside the range any parameter takes, " +
                    std::to_string(kLowestValue) + " to " + std::to_string(kHighestValue);
            return false;
        }
        // Equal times are refused too. The first key need not be at 0.
        if (!list.keys.empty() && parsed.time <= list.keys.back().time) {
            error = quoted + "key times must increase (" + std::to_string(parsed.time) + " follows " +
                    std::to_string(list.keys.back().time) + ")";
            return false;
        }
        list.keys.push_back(parsed);
        start = comma + 1;
    }
    if (list.keys.size() < 2 || list.keys.back().time != 1000) {
        error = quoted + "needs at least two keys, the last at time 1000";
        return false;
    }
    return true;
}
