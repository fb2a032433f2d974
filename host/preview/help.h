#pragma once
// What the preview host prints when asked for help: the usage of each command,
// and the whole usage.

#include <string>
#include <vector>

// The usage of command ("describe", "setup", "render", "list"), or of every
// command when it is empty or unknown.
std::string UsageOf(const std::string& command);

// The command names the preview host knows.
std::vector<std::string> CommandNames();

// Whether the word asks for help: --help or -h.
bool IsHelpWord(const std::string& word);
