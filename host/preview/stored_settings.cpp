/*
 * Decides whether a settings block read from a file has the layout that a plug-in's profile calls
 * for. CheckSettingsBlock picks the test by the profile's settings kind: a walk through the
 * key-frame records, or a comparison with the size of a fixed struct. The helpers stop at the
 * first misfit and leave a bare clause in problem, which CheckSettingsBlock wraps into one
 * sentence with the file and plug-in names.
 */
#include "stored_settings.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "keyframe_block.h"
#include "luma_fade_settings.h"
#include "matte_settings.h"

namespace {

bool CheckKeyframeBlock(const PluginProfile& profile, const Bytes& block, std::string& problem) {
    KeyframeWalker walker(block.data(), block.size());
    if (!walker.HasHeader()) {
        problem = "it is shorter than a key-frame block's header";
        return false;
    }
    const std::int32_t count = walker.ParameterCount();
    if (count != profile.parameterCount) {
        problem = "it holds " + std::to_string(count) + " parameters where " + profile.describeName + " has " +
                  std::to_string(profile.parameterCount);
        return false;
    }
    for (std::int32_t p = 1; p <= count; ++p) {
        const std::string which = "parameter " + std::to_string(p);
        KeyframeParameter parameter;
        const KeyframeWalker::Step step = walker.Next(parameter);
        if (step == KeyframeWalker::Step::CountCutOff) {
            problem = which + " is cut off";
            return false;
        }
        const std::int32_t keys = parameter.keyCount;
        // Must come before any call of Key, since Next leaves the keys pointer null unless it
        // returns Record. A count of -1 also arrives as KeysCutOff but is reported as "fewer than
        // two".
        if (step == KeyframeWalker::Step::KeysCutOff || keys < 2) {
            problem = which + " claims " + std::to_string(keys) + " keys, " +
                      (keys < 2 ? "fewer than two" : "more than the file holds");
            return false;
        }
        for (std::int32_t k = 0; k < keys; ++k) {
            const KeyframeKey key = parameter.Key(k);
            // Times must rise strictly: 0, 400, 1000 passes, while 0, 400, 400 fails at k = 2. The
            // k > 0 test keeps the first key from looking at one before it.
            if (key.time < 0 || key.time > 1000 || (k > 0 && key.time <= parameter.Key(k - 1).time)) {
                problem = which + " has key times that do not increase within 0 to 1000";
                return false;
            }
            // Infinities are refused as well as NaN. Integer keys skip this, as their bits could
            // look like a non-finite float and still be a valid number.
            if (profile.floatKeyValues && !std::isfinite(key.FloatValue())) {
                problem = which + " has a key value that is not a number";
                return false;
            }
        }
        if (parameter.Key(keys - 1).time != 1000) {
            problem = which + "'s last key is not at time 1000";
            return false;
        }
    }
    // The walk never passes the block's end, so the subtraction cannot wrap. One parameter with
    // two keys ends at 8 + 4 + 16 = 28, so a 30-byte block reports 2 bytes.
    if (walker.Offset() != block.size()) {
        problem = std::to_string(block.size() - walker.Offset()) + " bytes follow the last parameter";
        return false;
    }
    return true;
}

bool CheckSize(const Bytes& block, std::size_t expected, std::string& problem) {
    if (block.size() == expected) return true;
    problem = "it is " + std::to_string(block.size()) + " bytes where the block is " + std::to_string(expected);
    return false;
}

}  // namespace

bool CheckSettingsBlock(const PluginProfile& profile, const Bytes& block, const std::string& file,
                        std::string& error) {
    std::string problem;
    bool fits = true;
    switch (profile.settings) {
    case SettingsKind::None:
        problem = std::string(profile.describeName) + " keeps no settings";
        fits = false;
        break;
    case SettingsKind::Keyframes: fits = CheckKeyframeBlock(profile, block, problem); break;
    case SettingsKind::LumaFade: fits = CheckSize(block, sizeof(LumaFadeSettings), problem); break;
    case SettingsKind::Matte:
        fits = CheckSize(block, sizeof(MatteSettings), problem);
        // The size test has to pass first: it ensures that the whole path field lies inside the
        // block. The search stops at the field's end, so a zero byte in a later field does not
        // count.
        if (fits && std::memchr(block.data() + offsetof(MatteSettings, controlImagePath), 0, kControlPathBytes) == nullptr) {
            problem = "its control-image path has no end";
            fits = false;
        }
        break;
    // With no known layout to compare against, the block is accepted unchecked.
    case SettingsKind::Unknown: break;
    }
    if (!fits) error = "the settings file " + file + " does not fit " + profile.describeName + ": " + problem;
    return fits;
}

