// greymatte: a greyscale control image, read through the media library,
// decides which pixels change from In to Out first.

#include <cstring>

#include "control_image_loading.h"
#include "field_times.h"
#include "host_library.h"
#include "kvfile_api.h"
#include "matte_dialog.h"
#include "matte_render.h"
#include "matte_settings.h"
#include "plugin.h"
#include "settings_block.h"

namespace {

constexpr DWORD kModuleNameBytes = 300;

void FillDefaults(void* block) {
    char moduleName[kModuleNameBytes] = {};
    const DWORD length = GetModuleFileNameA(PluginModule(), moduleName, kModuleNameBytes);
    // A name cut short by the buffer would give a wrong directory.
    const bool whole = length > 0 && length < kModuleNameBytes;
    FillMatteDefaults(*static_cast<MatteSettings*>(block), whole ? moduleName : nullptr);
}

// The record's settings block, created with the defaults when there is none;
// false once the failure box has been shown.
bool GetMatteSettings(TransitionCallView& record) {
    return EnsureDefaultSettings(record, kMatteSettingsBytes, FillDefaults);
}

// The locked block as settings, or NULL when it is too small to hold them: a
// damaged block is neither read past its end nor written.
MatteSettings* AsMatteSettings(const LockedSettings& locked) {
    if (locked.data() == nullptr || locked.size() < kMatteSettingsBytes) return nullptr;
    return static_cast<MatteSettings*>(locked.data());
}

std::int32_t SetupMatte(TransitionCallView& record) {
    if (!GetMatteSettings(record)) return 1;
    LockedSettings locked(record.settings);
    if (MatteSettings* settings = AsMatteSettings(locked)) MatteSetupDialog(*settings, record);
    return 0;
}

std::int32_t RenderMatte(TransitionCallView& record) {
    if (!GetMatteSettings(record)) return 1;
    LockedSettings locked(record.settings);
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    // The path in a buffer of the call's own, with room for the name tag. A
    // damaged block (too small, or a path with no NUL) names no control image.
    char path[kControlPathBytes + kNameTagBytes] = {};
    MatteSettings settings = {};
    if (const MatteSettings* stored = AsMatteSettings(locked)) {
        settings = *stored;
        CopyStoredPath(settings, path, kControlPathBytes);
    }

    // A control image that cannot be loaded leaves the In image, rendered.
    RenderWithHostCallbacks(record, AfterRender::KeepLibrary, [&](const RowCallbacks& callbacks) {
        const float t = FrameTime(record.position, record.duration, 0.0);
        LoadedControlImage control;
        if (path[0] != '\0' && LoadControlImage(path, record.rows, record.columns, control)) {
            const auto renderer = settings.feathered != 0 ? FeatheredMatteRows : HardMatteRows;
            renderer(record.inImage, record.outImage, record.rows, record.columns, settings.matteDirection, t,
                     control.view, callbacks);
            ReleaseControlImage(control);
        }
        return true;
    });
    return 0;
}

void AttachMediaLibrary() { LoadAllFileDlls(); }

}  // namespace

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "Black To White",
        .description = "This transition uses a greyscale image to control the fade from the in image to the out image.",
        .aboutCaption = "Black to White",
        .aboutText = "Transition using greyscale image.\n" PLUGIN_CREDIT_LINE,
        .describeFailureCaption = "KERVO Library",
        .settingsFailureCaption = "Image transition Plug-in",
        .editorTitle = nullptr,
    },
    .setup = SetupMatte,
    .render = RenderMatte,
    .processAttach = AttachMediaLibrary,
};
