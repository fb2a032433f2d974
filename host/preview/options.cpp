/*
 * Turns the words after the command into name and value pairs, refusing unknown names, missing
 * values and repeats, and reads whole numbers out of them with a range check. The reading
 * functions return false with a message ready to show the user.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "suggest.h"

bool IsFlagOption(const std::string& name) { return name == "keep-going"; }

// argv[1] has to be the command, as the messages name it.
bool ParseOptions(int argc, char** argv, int first, const std::vector<std::string>& allowed, Options& options,
                  std::string& error) {
    for (int i = first; i < argc; i += 2) {
        // A word without the leading dashes gives an empty name and is refused as unknown.
        const std::string name = std::strncmp(argv[i], "--", 2) == 0 ? argv[i] + 2 : "";
        if (name.empty() || std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            std::vector<std::string> known;
            for (const std::string& option : allowed) known.push_back("--" + option);
            const std::string hint = DidYouMean(argv[i], known);
            error = std::string("unknown option ") + argv[i] + " for " + argv[1] +
                    (hint.empty() ? " (see preview " + std::string(argv[1]) + " --help)" : hint);
            return false;
        }
        const bool flag = IsFlagOption(name);
        if (!flag && i + 1 >= argc) {
            error = std::string(argv[i]) + " needs a value";
            return false;
        }
        // Key lists may repeat, one for each parameter; for other names Get would silently use the
        // first value.
        if (name != "key" && options.Count(name.c_str()) > 0) {
            error = std::string(argv[i]) + " is given twice";
            return false;
        }
        options.values.emplace_back(name, flag ? "" : argv[i + 1]);
        // The loop steps by two, so a flag at 4 sets i to 3 and the next option is read at 5.
        if (flag) --i;  // a flag takes no value
    }
    return true;
}

bool ParseCount(const Options& options, const char* name, int fallback, int low, int high, int& value,
                std::string& error) {
    const std::string text = options.Get(name);
    // An option given with an empty value also takes the fallback, which is not checked against
    // the range.
    if (text.empty()) {
        value = fallback;
        return true;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The number must reach the end of the text, so "12x" is refused, as is 0 when low is 1.
    if (end != text.c_str() + text.size() || parsed < low || parsed > high) {
        error = "--" + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + text + "\"";
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

DialogChoices ChoicesFrom(const Options& options) {
    return {options.Get("source"), options.Get("direction"), options.Get("edge"), options.Get("control")};
}

std::string Counted(long long count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Note(const std::string& message) { std::fprintf(stderr, "preview: %s\n", message.c_str()); }
