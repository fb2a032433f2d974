// mixfade: a plain cross fade, the two fields of an interlaced frame half a
// frame apart. It has no settings and no setup.

#include "cross_fade.h"
#include "field_times.h"
#include "host_library.h"
#include "plugin.h"

namespace {

std::int32_t RenderCrossFade(TransitionCallView& record) {
    if (record.sourceCount < 2) return 0;
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    RenderWithHostCallbacks(record, AfterRender::KeepLibrary, [&](const RowCallbacks& callbacks) {
        const FieldTimes times = CrossFieldTimes(record.position, record.duration, record.flags);
        CrossFadeRender(record.inImage, record.outImage, record.rows, record.columns, times.evenRowTime,
                        times.oddRowTime, callbacks);
        return true;
    });
    return 0;
}

}  // namespace

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "Cross Fade",
        .description = "This transition will do a smooth fade from one image to the next.",
        .aboutCaption = "Cross Fade transition",
        .aboutText = "Crossfade transition.\n" PLUGIN_CREDIT_LINE,
        .describeFailureCaption = "Cross Fade Transition",
        .settingsFailureCaption = nullptr,
        .editorTitle = nullptr,
    },
    .setup = nullptr,
    .render = RenderCrossFade,
    .processAttach = nullptr,
};
