#pragma once
// Settings blocks as the host stores them with a transition: the bytes of the
// plug-in's movable block, written to a file unchanged. This checks a block
// read back from a file against the layout its plug-in reads, builds the
// blocks of the plug-ins with their own dialogs from command-line choices,
// and moves blocks between files and movable memory.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_profiles.h"

using Bytes = std::vector<std::uint8_t>;

// false with a message naming the file when the block does not fit the layout
// that the profile's plug-in reads.
bool CheckSettingsBlock(const PluginProfile& profile, const Bytes& block, const std::string& file,
                        std::string& error);

// The choices of the setup dialogs, as command-line words.
struct DialogChoices {
    std::string source;     // glowfade: "in" or "out"
    std::string direction;  // "black-to-white" or "white-to-black"
    std::string edge;       // greymatte: "feathered" or "hard"
    std::string control;    // greymatte: the control-image file
    bool any() const { return !source.empty() || !direction.empty() || !edge.empty() || !control.empty(); }
};

// The plug-in's default block with the choices written into it. pluginPath is
// the loaded plug-in's own file name, from which the default control image's
// path is formed as the plug-in forms it.
bool BuildDialogSettings(const PluginProfile& profile, const DialogChoices& choices, const std::string& pluginPath,
                         Bytes& block, std::string& error);

// A new movable block holding bytes (NULL when memory is short).
HGLOBAL MakeMovableBlock(const Bytes& bytes);
// The bytes of a movable block.
Bytes ReadMovableBlock(HGLOBAL block);
