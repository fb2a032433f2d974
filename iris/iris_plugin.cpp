// iris: an elliptical iris with a soft edge, the Out image inside it and the
// In image outside. Its six parameters are key-framed in the host's editor.

#include "host_library.h"
#include "iris_geometry.h"
#include "iris_parameters.h"
#include "iris_render.h"
#include "plugin.h"
#include "settings_block.h"

namespace {

std::int32_t SetupIris(TransitionCallView& record) {
    // The library stays loaded after setup; only a render gives it back.
    SetupThroughHostEditor(record,
                           {kIrisParamCount, kIrisMinimums, kIrisMaximums, kIrisStartValues, kIrisEndValues,
                            kIrisParamNames, kIrisFlagWords},
                           kPlugin.texts.editorTitle);
    return 0;
}

// Both fields' parameters from the key-frame block, which stays locked only
// while they are read. A block that cannot be locked counts as none.
void EvaluateIrisParams(const TransitionCallView& record, IrisParams& even, IrisParams& odd) {
    const LockedSettings settings(record.settings);
    const FieldTimes times = IrisFieldTimes(record.position, record.duration, record.flags);
    EvaluateIrisBlock(settings.data(), settings.size(), record.flags, times, even, odd);
}

std::int32_t RenderIrisFrame(TransitionCallView& record) {
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    RenderWithHostCallbacks(record, AfterRender::ReleaseLibrary, [&](const RowCallbacks& callbacks) {
        IrisParams even, odd;
        EvaluateIrisParams(record, even, odd);
        // An abort is not told apart from a finished frame: what is drawn stays.
        RenderIris(even, odd, record.inImage, record.outImage, record.rows, record.columns, callbacks);
        return true;
    });
    return 0;
}

}  // namespace

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "iris",
        .description = "This is an iris transition.",
        .aboutCaption = "Iris transition",
        .aboutText = "Iris Transition.\n\n" PLUGIN_CREDIT_LINE,
        .describeFailureCaption = "KERVO Library",
        .settingsFailureCaption = nullptr,
        .editorTitle = "Iris transition",
    },
    .setup = SetupIris,
    .render = RenderIrisFrame,
    .processAttach = nullptr,
};
