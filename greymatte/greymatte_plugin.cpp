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

std::int32_t SetupMatte(TransitionCallView& record) {
    if (!EnsureDefaultSettings(record, kMatteSettingsBytes, FillDefaults)) return 1;
    LockedSettings locked(record.settings);
    // A block smaller than the settings (damaged) is not edited: writing it back would overflow.
    if (locked.data() == nullptr || locked.size() < kMatteSettingsBytes) return 0;
    MatteSetupDialog(*static_cast<MatteSettings*>(locked.data()), record);
    return 0;
}

std::int32_t RenderMatte(TransitionCallView& record) {
    if (!EnsureDefaultSettings(record, kMatteSettingsBytes, FillDefaults)) return 1;
    LockedSettings locked(record.settings);
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    // The path in a buffer of the call's own, with room for the name tag. A
    // damaged block (too small, or a path with no NUL) names no control image.
    char path[kControlPathBytes + kNameTagBytes] = {};
    MatteSettings settings = {};
    const bool usable = locked.data() != nullptr && locked.size() >= kMatteSettingsBytes;
    if (usable) {
        std::memcpy(&settings, locked.data(), sizeof settings);
        CopyStoredPath(settings, path, kControlPathBytes);
    }

    const HostLibrary host = BindHostLibrary(record.hostDir);
    const RenderCallbacks callbacks = FindRenderCallbacks(host);
    const float t = FrameTime(record.position, record.duration, 0.0);

    LoadedControlImage control;
    if (path[0] != '\0' && LoadControlImage(path, record.rows, record.columns, control)) {
        const auto renderer = settings.feathered != 0 ? FeatheredMatteRows : HardMatteRows;
        renderer(record.inImage, record.outImage, record.rows, record.columns, settings.matteDirection, t,
                 control.view, callbacks.testAbort, callbacks.progress);
        ReleaseControlImage(control);
    }
    record.flags |= TRF_RENDERED;
    return 0;
}

void AttachMediaLibrary() { LoadAllFileDlls(); }

}  // namespace

extern const PluginDescription kPlugin = {
    {
        "Black To White",
        "This transition uses a greyscale image to control the fade from the in image to the out image.",
        "Black to White",
        "Transition using greyscale image.\n" PLUGIN_CREDIT_LINE,
        "KERVO Library",
        "Image transition Plug-in",
        nullptr,
    },
    SetupMatte,
    RenderMatte,
    AttachMediaLibrary,
};
