#include "plugin_profiles.h"

namespace {

// describe name, settings, parameters, float key values, field-order flag means
// even rows first, fields at their own times
const PluginProfile kProfiles[] = {
    {"iris", SettingsKind::Keyframes, 6, true, true, true},
    {"Black To White", SettingsKind::Matte, 0, false, false, false},
    {"Luminance Fade", SettingsKind::LumaFade, 0, false, false, false},
    {"Cross Fade", SettingsKind::None, 0, false, false, true},
    {"scatter", SettingsKind::Keyframes, 1, false, false, true},
};

const PluginProfile kUnknown = {"", SettingsKind::Unknown, 0, false, false, true};

}  // namespace

const PluginProfile& ProfileFor(const std::string& describeName) {
    for (const PluginProfile& profile : kProfiles)
        if (describeName == profile.describeName) return profile;
    return kUnknown;
}
