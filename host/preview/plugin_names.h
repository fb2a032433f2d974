#pragma once
// Finding the plug-in a user names on the command line: a path to a ".tra"
// file, or the name of one here or beside the preview host ("iris", "IRIS",
// "iris.tra"), matched without regard to case or to the ".tra" ending.

#include <string>
#include <vector>

// The file to load for name; false with a message that says what is there
// when nothing fits ("did you mean iris?").
bool FindPluginFile(const std::string& name, const std::string& programDir, std::string& path, std::string& error);

// The ".tra" files in folder (ending with its separator), sorted by name.
std::vector<std::string> PluginFilesIn(const std::string& folder);
