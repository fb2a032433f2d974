/*
 * Builds the settings block of a plug-in with its own dialog from command-line choices. It starts
 * from that plug-in's defaults and overwrites only the fields whose choice was given. Each kind
 * refuses the choices that belong to the other, and block is assigned only after the checks have
 * passed.
 */
#include "settings.h"

#include <cstring>
#include <filesystem>

#include "luma_fade_settings.h"
#include "matte_settings.h"
#include "utf8_path.h"

namespace {

// An empty value means the choice was not given and passes; the code below tests for it again to
// keep the default.
bool IsOneOf(const std::string& value, const char* first, const char* second) {
    return value.empty() || value == first || value == second;
}

}  // namespace

bool BuildDialogSettings(const PluginProfile& profile, const DialogChoices& choices, const std::string& pluginPath,
                         Bytes& block, std::string& error) {
    if (!IsOneOf(choices.direction, "black-to-white", "white-to-black")) {
        error = "--direction takes black-to-white or white-to-black, not " + choices.direction;
        return false;
    }
    // False both for black-to-white and for no direction at all, so each use below first tests
    // that a direction was given.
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
        // Sized first, because WriteLumaFadeSettings writes into the buffer it is handed and is
        // told its length.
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
        FillMatteDefaults(matte, AnsiPathOf(pluginPath).c_str());
        // "hard" stores 0 and "feathered" stores 1; without --edge the default stays.
        if (!choices.edge.empty()) matte.feathered = choices.edge == "hard" ? 0 : 1;
        if (!choices.direction.empty()) matte.matteDirection = whiteToBlack ? 1 : 0;
        if (!choices.control.empty()) {
            // The plug-in opens the path from the host's working folder, in the
            // ANSI code page: store it whole, in that.
            const DWORD attributes = GetFileAttributesW(WideFromUtf8(choices.control).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                error = "--control " + choices.control + ": no such file";
                return false;
            }
            // A relative name is resolved against the current folder now, so the stored path no
            // longer depends on where a later run starts.
            const std::string ansi = AnsiPathOf(Utf8FromPath(std::filesystem::absolute(PathFromUtf8(choices.control))));
            // An empty result is taken to mean that the name has characters the ANSI code page
            // cannot hold.
            if (ansi.empty()) {
                error = "--control " + choices.control + ": the plug-in cannot open a name of these characters";
                return false;
            }
            const char* full = ansi.c_str();
            const DWORD length = static_cast<DWORD>(ansi.size());
            if (length == 0 || length > kMaxControlPathCharacters) {
                error = "--control " + choices.control + ": its full path is longer than " +
                        std::to_string(kMaxControlPathCharacters) + " characters";
                return false;
            }
            // Clears the whole field first, so that no tail of a longer default path stays behind
            // a shorter new one. memcpy adds no closing zero; the cleared bytes after the path
            // supply it.
            std::memset(matte.controlImagePath, 0, sizeof matte.controlImagePath);
            std::memcpy(matte.controlImagePath, full, length);
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&matte);
        // The block is the struct's bytes as they lie in memory, so its size is exactly
        // sizeof(MatteSettings), which ControlImageProblem requires before it looks at one.
        block.assign(bytes, bytes + sizeof matte);
        return true;
    }
    error = std::string("--source, --direction, --edge and --control are for the plug-ins with their own dialogs, not ") +
            profile.describeName;
    return false;
}
