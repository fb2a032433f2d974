#include "settings.h"

#include <cmath>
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
        if (step == KeyframeWalker::Step::KeysCutOff || keys < 2) {
            problem = which + " claims " + std::to_string(keys) + " keys, " +
                      (keys < 2 ? "fewer than two" : "more than the file holds");
            return false;
        }
        for (std::int32_t k = 0; k < keys; ++k) {
            const KeyframeKey key = parameter.Key(k);
            if (key.time < 0 || key.time > 1000 || (k > 0 && key.time <= parameter.Key(k - 1).time)) {
                problem = which + " has key times that do not increase within 0 to 1000";
                return false;
            }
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

bool IsOneOf(const std::string& value, const char* first, const char* second) {
    return value.empty() || value == first || value == second;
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
        if (fits && std::memchr(block.data() + offsetof(MatteSettings, controlImagePath), 0, kControlPathBytes) == nullptr) {
            problem = "its control-image path has no end";
            fits = false;
        }
        break;
    case SettingsKind::Unknown: break;
    }
    if (!fits) error = "the settings file " + file + " does not fit " + profile.describeName + ": " + problem;
    return fits;
}

bool BuildDialogSettings(const PluginProfile& profile, const DialogChoices& choices, const std::string& pluginPath,
                         Bytes& block, std::string& error) {
    if (!IsOneOf(choices.direction, "black-to-white", "white-to-black")) {
        error = "--direction takes black-to-white or white-to-black, not " + choices.direction;
        return false;
    }
    const bool whiteToBlack = choices.direction == "white-to-black";
    if (profile.settings == SettingsKind::LumaFade) {
        if (!choices.edge.empty() || !choices.control.empty()) {
            error = std::string(profile.describeName) + " takes --source and --direction only";
            return false;
        }
        if (!IsOneOf(choices.source, "in", "out")) {
            error = "--source takes in or out, not " + choices.source;
            return false;
        }
        LumaFadeSettings luma = kDefaultLumaFadeSettings;
        if (!choices.source.empty()) luma.lumaSource = choices.source == "in" ? 1 : 0;
        if (!choices.direction.empty()) luma.fadeDirection = whiteToBlack ? 1 : 0;
        block.assign(sizeof luma, 0);
        WriteLumaFadeSettings(luma, block.data(), block.size());
        return true;
    }
    if (profile.settings == SettingsKind::Matte) {
        if (!choices.source.empty()) {
            error = std::string(profile.describeName) + " takes --edge, --direction and --control only";
            return false;
        }
        if (!IsOneOf(choices.edge, "feathered", "hard")) {
            error = "--edge takes feathered or hard, not " + choices.edge;
            return false;
        }
        MatteSettings matte{};
        FillMatteDefaults(matte, pluginPath.c_str());
        if (!choices.edge.empty()) matte.feathered = choices.edge == "hard" ? 0 : 1;
        if (!choices.direction.empty()) matte.matteDirection = whiteToBlack ? 1 : 0;
        if (!choices.control.empty()) {
            // The plug-in opens the path from the host's working folder: store it whole.
            char full[MAX_PATH];
            const DWORD length = GetFullPathNameA(choices.control.c_str(), sizeof full, full, nullptr);
            const DWORD attributes = GetFileAttributesA(choices.control.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                error = "--control " + choices.control + ": no such file";
                return false;
            }
            if (length == 0 || length > kMaxControlPathCharacters) {
                error = "--control " + choices.control + ": its full path is longer than " +
                        std::to_string(kMaxControlPathCharacters) + " characters";
                return false;
            }
            std::memset(matte.controlImagePath, 0, sizeof matte.controlImagePath);
            std::memcpy(matte.controlImagePath, full, length);
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&matte);
        block.assign(bytes, bytes + sizeof matte);
        return true;
    }
    error = std::string("--source, --direction, --edge and --control are for the plug-ins with their own dialogs, not ") +
            profile.describeName;
    return false;
}

HGLOBAL MakeMovableBlock(const Bytes& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (data == nullptr) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

Bytes ReadMovableBlock(HGLOBAL block) {
    Bytes bytes;
    const void* data = block ? GlobalLock(block) : nullptr;
    if (data == nullptr) return bytes;
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes.assign(first, first + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}
