#pragma once
// Key lists as a user types them for the key-frame editor stand-in:
//   NAME=TIME:VALUE,TIME:VALUE,...
// for example "Radius=0:0,500:30,1000:50". Times are thousandths of the
// transition; a list holds at least two keys, its times increase strictly and
// its last key is at 1000, which is what the plug-ins need to evaluate it. Its
// values are finite and within 32-bit integers, where every parameter's range lies.

#include <cstdint>
#include <string>
#include <vector>

#include "host_callback_api.h"

struct KeyList {
    std::string name;  // as typed; matched by NormalisedParameterName
    std::vector<EditorKey> keys;
};

// false with a message that quotes the text when it does not parse.
bool ParseKeyList(const std::string& text, KeyList& list, std::string& error);

// Letters and digits only, lower case: "Center, X" and "centerx" name the same parameter.
std::string NormalisedParameterName(const std::string& name);
