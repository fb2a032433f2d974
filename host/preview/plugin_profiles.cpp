#include "plugin_profiles.h"

namespace {

const PluginProfile kProfiles[] = {
    {"iris", SettingsKind::Keyframes, 6, true, true},
    {"Black To White", SettingsKind::Matte, 0, false, false},
    {"Luminance Fade", SettingsKind::LumaFade, 0, false, false},
    {"Cross Fade", SettingsKind::None, 0, false, true},
    {"scatter", SettingsKind::Keyframes, 1, false, true},
};

const PluginProfile kUnknown = {"", SettingsKind::Unknown, 0, false, true};

}  // namespace

const PluginProfile& ProfileFor(const std::string& describeName) {
    for (const PluginProfile& profile : kProfiles)
        if (describeName == profile.describeName) return profile;
    return kUnknown;
}
