// scatter: a dissolve without mixing. Its one parameter, "Threshold", is shaped
// over the transition in the host's key-frame editor, which keeps the block in
// the record's settings; each field of a frame is judged at its own time.

#include <cstdint>

#include "dissolve.h"
#include "field_times.h"
#include "host_library.h"
#include "plugin.h"
#include "settings_block.h"

namespace {

// The editor's tables have six slots; only the first is in use.
constexpr std::int32_t kParameterCount = 1;
constexpr std::int32_t kMinimums[6] = {0, 0, 0, 0, 0, 0};
constexpr std::int32_t kMaximums[6] = {255, 0, 0, 0, 0, 0};
constexpr std::int32_t kStartValues[6] = {0, 0, 0, 0, 0, 0};
constexpr std::int32_t kEndValues[6] = {255, 0, 0, 0, 0, 0};
constexpr const char* kParameterNames[6] = {"Threshold", "", "", "", "", ""};
constexpr std::int32_t kFlagWords[6] = {0, 0, 0, 0, 0, 0};  // integer values

std::int32_t SetupScatter(TransitionCallView& record) {
    SetupThroughHostEditor(record,
                           {kParameterCount, kMinimums, kMaximums, kStartValues, kEndValues, kParameterNames,
                            kFlagWords},
                           kPlugin.texts.editorTitle);
    return 0;
}

// A frame whose words would not fit in the address space cannot be in memory:
// such sizes come from a damaged record, and nothing is drawn for them.
bool FrameFitsInMemory(std::int32_t rows, std::int32_t wordsPerRow) {
    if (rows <= 0 || wordsPerRow <= 0) return true;
    const std::uint64_t words = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(wordsPerRow);
    return words <= PTRDIFF_MAX / sizeof(Pixel32);
}

std::int32_t RenderScatter(TransitionCallView& record) {
    if (record.sourceCount < 2) return 0;
    if (record.inImage == nullptr || record.outImage == nullptr) return 0;

    // The callback library is bound before the settings are looked at.
    RenderWithHostCallbacks(record, AfterRender::KeepLibrary, [&](const RowCallbacks& callbacks) {
        if (record.settings == nullptr) return false;
        const bool yu10 = IsYU10Format(record.frameFormat);
        if (!FrameFitsInMemory(record.rows, DissolveWordsPerRow(record.columns, yu10))) return false;

        // The block is held only while the two thresholds are taken from it. One
        // that cannot be locked reads as a failed evaluation: threshold 0.
        std::int32_t evenRowThreshold = 0, oddRowThreshold = 0;
        {
            const LockedSettings block(record.settings);
            const FieldTimes times = CrossFieldTimes(record.position, record.duration, record.flags);
            evenRowThreshold = FieldThreshold(block.data(), block.size(), times.evenRowTime);
            oddRowThreshold = FieldThreshold(block.data(), block.size(), times.oddRowTime);
        }

        const auto render = yu10 ? DissolveRowsYU10 : DissolveRows32;
        render(record.inImage, record.outImage, record.rows, record.columns, evenRowThreshold, oddRowThreshold,
               callbacks);
        return true;
    });
    return 0;
}

}  // namespace

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "scatter",
        .description = "This transition will do a smooth fade from one image to the next.",
        .aboutCaption = "scatter transition",
        .aboutText = "scatter transition.\n" PLUGIN_CREDIT_LINE,
        .describeFailureCaption = "scatter Transition",
        .settingsFailureCaption = nullptr,
        .editorTitle = "Scatter transition",
    },
    .setup = SetupScatter,
    .render = RenderScatter,
    .processAttach = nullptr,
};
