#pragma once
// Settings blocks as the host stores them with a transition, read back from a
// file: the check of a block against the layout its plug-in reads, and the
// setup dialogs' choices as command-line words. Portable: the blocks are bytes.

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
