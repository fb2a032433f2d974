// glowfade: the luminance fade, with its own setup dialog and a 4-byte
// settings block that it creates with the defaults on first use.

#include <cstring>

#include "field_times.h"
#include "host_library.h"
#include "luma_fade.h"
#include "luma_fade_settings.h"
#include "luma_setup_dialog.h"
#include "plugin.h"
#include "settings_block.h"

namespace {

void WriteDefaults(void* block) { std::memcpy(block, &kDefaultLumaFadeSettings, sizeof kDefaultLumaFadeSettings); }

bool EnsureSettings(TransitionCallView& record) {
    return EnsureDefaultSettings(record, sizeof(LumaFadeSettings), WriteDefaults);
}

std::int32_t SetupLumaFade(TransitionCallView& record) {
    if (!EnsureSettings(record)) return 1;
    LockedSettings block(record.settings);
    // A handle that cannot be locked holds nothing to edit.
    if (block.data() == nullptr) return 0;
    LumaSetupDialog(block.data(), block.size(), record);
    return 0;
}

std::int32_t RenderLumaFade(TransitionCallView& record) {
    if (!EnsureSettings(record)) return 1;
    // Locked until the renderer has returned; a block that cannot be locked
    // renders with the defaults.
    LockedSettings block(record.settings);
    const LumaFadeSettings settings = ReadLumaFadeSettings(block.data(), block.size());
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    RenderWithHostCallbacks(record, AfterRender::KeepLibrary, [&](const RowCallbacks& callbacks) {
        // The whole frame at one time: interlace bits and sourceCount play no part.
        const float t = FrameTime(record.position, record.duration, 0.0);
        LumaFadeRows(record.inImage, record.outImage, record.rows, record.columns, t, settings.fadeDirection,
                     settings.lumaSource, callbacks);
        return true;
    });
    return 0;
}

}  // namespace

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "Luminance Fade",
        .description = "This transition will do a smooth fade from one image to the next, using luminance levels "
                       "to control fading in some area before others.",
        .aboutCaption = "Luminance transition",
        .aboutText = "Luminance transition.\n" PLUGIN_CREDIT_LINE,
        .describeFailureCaption = "KERVO Library",
        .settingsFailureCaption = "Matte Plug-in",
        .editorTitle = nullptr,
    },
    .setup = SetupLumaFade,
    .render = RenderLumaFade,
    .processAttach = nullptr,
};
