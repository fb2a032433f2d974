/*
 * Holds what the preview knows about particular plug-ins, as a table looked up by describe name,
 * and writes the time label of a frame according to it. FrameTimeLabel takes the profile that
 * ProfileFor returns, so a plug-in outside the table is labelled by the cautious entry for unknown
 * ones.
 */
#include "plugin_profiles.h"

#include <cstdio>

namespace {

// describe name, settings, parameters, float key values, field-order flag means
// even rows first, fields at their own times, a progressive frame at the later
// field's time, the preview's keys, which way the defaults run, units
const PluginProfile kProfiles[] = {
    {"iris", SettingsKind::Keyframes, 6, true, true, true, true, "",
     "by default the iris opens from nothing (the In picture) to half the diagonal, the Out picture inside it,"
     " moving from left of and above the middle to the middle",
     {"per cent of the width, from the middle", "per cent of the height, from the middle",
      "per cent of the diagonal", "per cent of the diagonal", "0 a circle to 100 the flattest", "degrees"}},
    {"Black To White", SettingsKind::Matte, 0, false, false, false, false, "",
     "from the In picture to the Out picture, in the order of the control image's brightness", {}},
    {"Luminance Fade", SettingsKind::LumaFade, 0, false, false, false, false, "",
     "from the In picture to the Out picture, in the order of the pixels' brightness", {}},
    {"Cross Fade", SettingsKind::None, 0, false, false, true, false, "", "from the In picture to the Out picture", {}},
    {"scatter", SettingsKind::Keyframes, 1, false, false, true, false, "Threshold=0:255,1000:0",
     "the editor's default keys run from the Out picture (Threshold 0) to the In picture (255); the preview"
     " renders with --key Threshold=0:255,1000:0, from the In picture to the Out picture, unless given keys",
     {"0 shows the Out picture, 255 the In picture; between, the pixels brighter in In than in Out keep In longest"}},
};

// Its empty key default and empty texts make no claim about the plug-in.
const PluginProfile kUnknown = {"", SettingsKind::Unknown, 0, false, false, true, false, "", "", {}};

std::string Time(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", time);
    return text;
}

}  // namespace

// The match is exact, case included: "Iris" gets the unknown profile. The reference points into
// constant tables and stays valid for the whole run.
const PluginProfile& ProfileFor(const std::string& describeName) {
    for (const PluginProfile& profile : kProfiles)
        if (describeName == profile.describeName) return profile;
    return kUnknown;
}

// duration must not be zero.
std::string FrameTimeLabel(const PluginProfile& profile, std::int32_t position, std::int32_t duration,
                           bool interlaced) {
    // The plug-ins hold their times as 32-bit floats.
    const float frame = static_cast<float>(static_cast<double>(position) / duration);
    // Half a frame later is the second field's time: position 1 of 4 gives 0.250 for the frame and
    // 0.375 here.
    const float halfLater = static_cast<float>((position + 0.5) / duration);
    // Interlaced frames with separate field times show both, "0.250 0.375". A progressive frame
    // shows one: 0.375 for iris, whose profile sets the later field's time, and 0.250 for the
    // others.
    if (interlaced && profile.fieldsAtSeparateTimes) return Time(frame) + " " + Time(halfLater);
    return Time(!interlaced && profile.progressiveAtLaterField ? halfLater : frame);
}
