#pragma once
// The preview host's command line: "--name value" options after the command
// and the plug-in, and its messages.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "stored_settings.h"

// "--name value" pairs after the plug-in path; a name may repeat (--key).
struct Options {
    std::vector<std::pair<std::string, std::string>> values;

    bool Has(const char* name) const { return Count(name) > 0; }
    std::string Get(const char* name, const char* fallback = "") const {
        for (const auto& [key, value] : values)
            if (key == name) return value;
        return fallback;
    }
    std::vector<std::string> All(const char* name) const {
        std::vector<std::string> all;
        for (const auto& [key, value] : values)
            if (key == name) all.push_back(value);
        return all;
    }
    std::size_t Count(const char* name) const { return All(name).size(); }
};

// Whether an option is a flag, given without a value (--keep-going).
bool IsFlagOption(const std::string& name);

// Reads the options from argv[first] on, allowing only the names in allowed;
// false with a message naming the argument.
bool ParseOptions(int argc, char** argv, int first, const std::vector<std::string>& allowed, Options& options,
                  std::string& error);

// The whole number of option name, fallback when it is absent; false with a
// message when it is not a number from low to high.
bool ParseCount(const Options& options, const char* name, int fallback, int low, int high, int& value,
                std::string& error);

// The setup-dialog choices among the options.
DialogChoices ChoicesFrom(const Options& options);

// "preview: message" on the error output.
void Note(const std::string& message);

// "1 frame", "2 frames".
std::string Counted(long long count, const std::string& noun);
