// A settings block as a plug-in locks it from the host, or as the preview host
// reads it back from a settings file: the first byte picks whose check sees
// the rest. A block the preview's check passes must be one its plug-in reads
// whole.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control_image.h"
#include "fuzz_input.h"
#include "keyframe.h"
#include "luma_fade_settings.h"
#include "matte_settings.h"
#include "plugin_profiles.h"
#include "stored_settings.h"

namespace {

const char* const kDescribeNames[] = {"iris", "scatter", "Luminance Fade", "Black To White", "Cross Fade", "other"};

void CheckPreviewBlock(const PluginProfile& profile, const std::vector<std::uint8_t>& block) {
    std::string error;
    if (!CheckSettingsBlock(profile, block, "settings.bin", error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    if (profile.settings != SettingsKind::Keyframes) return;
    // Every parameter evaluates, at both ends and between.
    const KeyValueForm form = profile.floatKeyValues ? KeyValueForm::Float : KeyValueForm::Integer;
    for (std::int32_t index = 1; index <= profile.parameterCount; ++index)
        for (const float t : {0.0f, 0.37f, 1.0f}) {
            float value = 0.0f;
            FUZZ_CHECK(EvaluateKeyframe(form, index, t, block.data(), block.size(), &value) == 1);
        }
}

void CheckMatteBlock(const std::vector<std::uint8_t>& block) {
    if (block.size() < sizeof(MatteSettings)) return;  // the plug-in reads no smaller block
    MatteSettings settings;
    std::memcpy(&settings, block.data(), sizeof settings);
    char path[kControlPathBytes + kNameTagBytes];
    if (!CopyStoredPath(settings, path, kControlPathBytes)) {  // as the plug-in calls it
        FUZZ_CHECK(path[0] == '\0');
        return;
    }
    char mediaExtension[kMediaExtensionBytes];
    PrepareMediaName(path, mediaExtension);
    FUZZ_CHECK(std::memchr(mediaExtension, 0, sizeof mediaExtension) != nullptr);
}

void CheckControlImageBlock(std::vector<std::uint8_t> block) {
    ControlImageView view;
    if (!ViewControlImage(block.data(), block.size(), view) || !view.drawable) return;
    std::uint8_t values[256];
    PaletteControlValues(view, values);
    // The view's promise: its rows lie inside the block.
    const std::size_t pixelBytes =
        static_cast<std::size_t>(view.width) * view.height * static_cast<std::size_t>(view.bitsPerPixel / 8);
    FUZZ_CHECK(view.pixels >= block.data() && view.pixels + pixelBytes <= block.data() + block.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t which = input.Take8();
    const std::vector<std::uint8_t> block = input.Rest();
    switch (which % 4) {
        case 0: CheckPreviewBlock(ProfileFor(kDescribeNames[(which / 4) % 6]), block); break;
        case 1: ReadLumaFadeSettings(block.data(), block.size()); break;
        case 2: CheckMatteBlock(block); break;
        default: CheckControlImageBlock(block); break;
    }
    return 0;
}
