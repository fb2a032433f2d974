// A key-frame block as the host hands it to the iris and the dissolve, with
// the frame's size, position, duration and flags: the parameters evaluated at
// the field times, then the frame drawn by every form of each renderer. The
// forms must write the same words, and every pixel must come out as its In
// pixel, its Out pixel or (the iris's soft edge) a blend of the two.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpu_features.h"
#include "dissolve.h"
#include "field_times.h"
#include "fuzz_input.h"
#include "iris_geometry.h"
#include "iris_render.h"
#include "keyframe.h"

namespace {

// Every channel of a blended pixel lies between the two pixels' (its sum of
// weights may round to just below 1, so one below the lesser counts).
bool IsInOutOrBlend(std::uint32_t pixel, std::uint32_t in, std::uint32_t out) {
    if (pixel == in || pixel == out) return true;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = pixel >> shift & 0xFF, i = in >> shift & 0xFF, o = out >> shift & 0xFF;
        if (c < std::min(i, o) - 1 || c > std::max(i, o)) return false;
    }
    return true;
}

void CheckIris(const std::vector<std::uint8_t>& block, std::uint32_t flags, const FieldTimes& times,
               std::int32_t rows, std::int32_t columns) {
    IrisParams even, odd;
    EvaluateIrisBlock(block.data(), block.size(), flags, times, even, odd);
    const std::size_t pixels = static_cast<std::size_t>(rows) * columns;
    const std::vector<std::uint32_t> in = FuzzFrame(pixels, 1), out = FuzzFrame(pixels, 2);
    std::vector<std::uint32_t> reference = in;
    RenderIrisWith(SimdLevel::Scalar, even, odd, reference.data(), out.data(), rows, columns, RowCallbacks{});
    for (std::size_t i = 0; i < pixels; ++i) FUZZ_CHECK(IsInOutOrBlend(reference[i], in[i], out[i]));
    for (const SimdLevel level : kSimdLevels) {
        std::vector<std::uint32_t> drawn = in;
        RenderIrisWith(level, even, odd, drawn.data(), out.data(), rows, columns, RowCallbacks{});
        FUZZ_CHECK(drawn == reference);
    }
}

void CheckDissolve(const std::vector<std::uint8_t>& block, const FieldTimes& times, std::int32_t rows,
                   std::int32_t columns) {
    const std::int32_t thresholds[2] = {FieldThreshold(block.data(), block.size(), times.evenRowTime),
                                        FieldThreshold(block.data(), block.size(), times.oddRowTime)};
    // The whole frame as the plug-in draws it, 32-bit and "YU10" words: each
    // word is its In or its Out word, whole.
    const std::size_t frameWords = static_cast<std::size_t>(rows) * columns;
    const std::vector<std::uint32_t> frameIn = FuzzFrame(frameWords, 5), frameOut = FuzzFrame(frameWords, 6);
    for (const bool yu10 : {false, true}) {
        std::vector<std::uint32_t> drawn = frameIn;
        (yu10 ? DissolveRowsYU10 : DissolveRows32)(drawn.data(), frameOut.data(), rows, columns, thresholds[0],
                                                   thresholds[1], RowCallbacks{});
        for (std::size_t i = 0; i < frameWords; ++i) FUZZ_CHECK(drawn[i] == frameIn[i] || drawn[i] == frameOut[i]);
    }
    const std::size_t words = static_cast<std::size_t>(columns);
    const std::vector<std::uint32_t> in = FuzzFrame(words, 3), out = FuzzFrame(words, 4);
    for (const std::int32_t threshold : thresholds)
        for (DissolveRowFn (*rowAt)(SimdLevel) : {DissolveRow32At, DissolveRowYU10At}) {
            std::vector<std::uint32_t> reference = in;
            rowAt(SimdLevel::Scalar)(reference.data(), out.data(), columns, threshold);
            for (std::size_t i = 0; i < words; ++i) FUZZ_CHECK(reference[i] == in[i] || reference[i] == out[i]);
            for (const SimdLevel level : kSimdLevels) {
                std::vector<std::uint32_t> drawn = in;
                rowAt(level)(drawn.data(), out.data(), columns, threshold);
                FUZZ_CHECK(drawn == reference);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint32_t flags = input.Take8();
    const std::int32_t rows = input.Take8() % 40;
    const std::int32_t columns = input.Take8() % 80;
    const std::int32_t position = static_cast<std::int32_t>(input.Take32());
    const std::int32_t duration = static_cast<std::int32_t>(input.Take32());
    const float t = input.TakeFloat();
    const std::vector<std::uint8_t> block = input.Rest();

    // Every parameter the block may hold, in both forms, at a time of the input's.
    for (std::int32_t index = -1; index <= 8; ++index)
        for (const KeyValueForm form : {KeyValueForm::Float, KeyValueForm::Integer}) {
            float value = 12345.0f;
            if (EvaluateKeyframe(form, index, t, block.data(), block.size(), &value) == 0)
                FUZZ_CHECK(value == 12345.0f);
        }
    CheckIris(block, flags, IrisFieldTimes(position, duration, flags), rows, columns);
    CheckDissolve(block, CrossFieldTimes(position, duration, flags), rows, columns);
    return 0;
}
