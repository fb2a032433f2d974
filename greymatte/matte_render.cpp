#include "matte_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "matte_vector_rows.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// orderValue: the brightness itself when the direction is set, else 255 minus it.
int OrderValue(int controlValue, std::int32_t direction) {
    return direction != 0 ? controlValue : 255 - controlValue;
}

// The key of the weight of the pixel at byte offset `at` of a control row:
// its palette index (8 bits, the table keyed by index), else its control value.
template <int Bits>
int WeightKeyAt(const std::uint8_t* row, std::uint32_t at) {
    if (Bits == 8) return row[at];
    if (Bits == 16) {
        const unsigned word = row[at] | row[at + 1] << 8;
        return static_cast<int>(std::max(std::max(word & 0x1F, (word >> 5) & 0x1F), (word >> 10) & 0x1F) * 8);
    }
    return std::max(std::max(row[at], row[at + 1]), row[at + 2]);
}

// The weight key of every pixel of a frame row, from its control row.
template <int Bits>
void RowWeightKeys(const std::uint8_t* controlRow, const std::uint32_t* columnOffsets, std::int32_t columns,
                   std::uint8_t* keys) {
    for (std::int32_t x = 0; x < columns; ++x)
        keys[x] = static_cast<std::uint8_t>(WeightKeyAt<Bits>(controlRow, columnOffsets[x]));
}

// The weight table of an 8-bit control image, keyed by palette index: entry
// i is the entry of index i's control value.
MatteWeightTable KeyedByIndex(const MatteWeightTable& byValue, const std::uint8_t (&valueOfIndex)[256]) {
    MatteWeightTable table = byValue;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t value = valueOfIndex[i];
        table.scaled[i] = byValue.scaled[value];
        table.lanes[i] = byValue.lanes[value];
        std::memcpy(table.spread[i], byValue.spread[value], sizeof table.spread[i]);
    }
    return table;
}

#if defined(__SSE2__)
// The control values of a row whose frame columns fall on the control columns
// one by one (a control image as wide as the frame), for 24- and 32-bit pixels:
// the largest of bytes 0-2 of each pixel, several pixels a step, never reading
// past the control row's rowBytes. Returns how many values it wrote; the
// scalar form does the rest.
template <int Bits>
std::int32_t StraightControlValuesSse2(const std::uint8_t* row, std::size_t rowBytes, std::int32_t columns,
                                       std::uint8_t* values) {
    std::int32_t x = 0;
    if (Bits == 32) {
        const __m128i low = _mm_set1_epi32(0xFF);
        auto four = [&](std::int32_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<std::size_t>(at)));
            const __m128i m = _mm_max_epu8(_mm_max_epu8(v, _mm_srli_epi32(v, 8)), _mm_srli_epi32(v, 16));
            return _mm_and_si128(m, low);
        };
        for (; x + 16 <= columns && 4 * static_cast<std::size_t>(x + 16) <= rowBytes; x += 16) {
            const __m128i a = _mm_packs_epi32(four(x), four(x + 4));
            const __m128i b = _mm_packs_epi32(four(x + 8), four(x + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + x), _mm_packus_epi16(a, b));
        }
    } else {
        // Byte i of m is the largest of row bytes i to i + 2: bytes 0, 3, 6, 9
        // and 12 are the values of five pixels.
        for (; x + 5 <= columns && 3 * static_cast<std::size_t>(x) + 18 <= rowBytes; x += 5) {
            const std::uint8_t* at = row + 3 * static_cast<std::size_t>(x);
            const __m128i m = _mm_max_epu8(
                _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2)));
            values[x] = static_cast<std::uint8_t>(_mm_extract_epi16(m, 0));
            values[x + 1] = static_cast<std::uint8_t>(_mm_extract_epi16(m, 1) >> 8);
            values[x + 2] = static_cast<std::uint8_t>(_mm_extract_epi16(m, 3));
            values[x + 3] = static_cast<std::uint8_t>(_mm_extract_epi16(m, 4) >> 8);
            values[x + 4] = static_cast<std::uint8_t>(_mm_extract_epi16(m, 6));
        }
    }
    return x;
}

#endif

// The weight keys of a frame row from its control row, at the given level.
// `straight`: frame column x falls on control column x. An 8-bit straight
// row's keys are its own bytes, which need no copy: null then.
template <int Bits>
const std::uint8_t* WeightKeysOfRow(SimdLevel level, const std::uint8_t* controlRow, std::size_t controlRowBytes,
                                    bool straight, const std::uint32_t* columnOffsets, std::int32_t columns,
                                    std::uint8_t* keys) {
    if (straight && Bits == 8) return controlRow;
    std::int32_t done = 0;
#if defined(__SSE2__)
    if (straight && Bits == 24 && level == SimdLevel::Avx2)
        done = StraightRgbValuesAvx2(controlRow, controlRowBytes, columns, keys);
    else if (straight && (Bits == 24 || Bits == 32) && level != SimdLevel::Scalar)
        done = StraightControlValuesSse2<Bits>(controlRow, controlRowBytes, columns, keys);
#else
    (void)level;
    (void)controlRowBytes;
#endif
    RowWeightKeys<Bits>(controlRow, columnOffsets + done, columns - done, keys + done);
    return keys;
}

}  // namespace

float FeatherBase(float t) { return static_cast<float>(static_cast<double>(t) * 510.0); }

float FeatherWeight(float featherBase, int orderValue) {
    const double s = static_cast<double>(featherBase) + orderValue - 255;
    if (!(s >= 0.0)) return 0.0f;
    const float weight = static_cast<float>(s);
    return weight > 255.0f ? 255.0f : weight;
}

std::int32_t EdgeThreshold(float t) {
    const double product = std::trunc(static_cast<double>(t) * 255.0);
    if (!std::isfinite(product)) return 0;
    // The low 8 bits of the integer, also for values beyond 32 bits or below 0.
    double low = std::fmod(product, 256.0);
    if (low < 0) low += 256.0;
    return static_cast<std::int32_t>(low);
}

std::int32_t EdgeWeight(std::int32_t threshold, int orderValue) {
    if (orderValue < threshold - 2) return 255;
    if (orderValue < threshold) return 192;
    if (orderValue == threshold) return 128;
    if (orderValue <= threshold + 2) return 64;
    return 0;
}

void FeatheredWeights(std::int32_t direction, float t, float (&weights)[256]) {
    const float base = FeatherBase(t);
    for (int v = 0; v < 256; ++v) weights[v] = FeatherWeight(base, OrderValue(v, direction));
}

void HardEdgeWeights(std::int32_t direction, float t, float (&weights)[256]) {
    const std::int32_t threshold = EdgeThreshold(t);
    for (int v = 0; v < 256; ++v) weights[v] = static_cast<float>(EdgeWeight(threshold, OrderValue(v, direction)));
}

bool MatteFrameOf(SimdLevel level, const ControlImageView& control, std::int32_t rows, std::int32_t columns,
                  const float (&weights)[256], MatteFrame& frame) {
    frame.control = control;
    frame.draws = control.drawable && rows > 0;
    if (!frame.draws) return false;
    if (columns < 0) columns = 0;
    if (!SimdLevelRuns(level)) level = SimdLevel::Scalar;
    frame.level = level;
    frame.blendRow = MatteBlendRowAt(level);
    frame.rows = rows;
    frame.columns = columns;
    const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(control.bitsPerPixel / 8);
    frame.controlRowBytes = static_cast<std::size_t>(control.width) * bytesPerPixel;

    // Everything that depends only on the column, the row or the control value, once per frame.
    frame.columnOffsets.clear();
    frame.columnOffsets.reserve(static_cast<std::size_t>(columns));
    for (std::int32_t column : ControlColumns(control.width, columns))
        frame.columnOffsets.push_back(static_cast<std::uint32_t>(column) * bytesPerPixel);
    frame.straight = true;
    for (std::size_t x = 0; x < frame.columnOffsets.size(); ++x)
        frame.straight = frame.straight && frame.columnOffsets[x] == x * bytesPerPixel;
    frame.controlRows = ControlRows(control.height, rows);
    frame.rowKeys.clear();
    frame.keptKeys.clear();
    SetMatteFrameWeights(frame, weights);
    return true;
}

void SetMatteFrameWeights(MatteFrame& frame, const float (&weights)[256]) {
    frame.table = MakeMatteWeightTable(weights);
    if (frame.control.bitsPerPixel == 8) {
        std::uint8_t paletteValues[256];
        PaletteControlValues(frame.control, paletteValues);
        frame.table = KeyedByIndex(frame.table, paletteValues);
    }
}

namespace {

const std::uint8_t* ControlRow(const MatteFrame& f, std::int32_t row) {
    return f.control.pixels + static_cast<std::size_t>(row) * f.controlRowBytes;
}

// The weight keys of the frame's rows that fall on control row `row`: formed
// into `into`, or the control row itself where it holds them as they are.
const std::uint8_t* KeysOfControlRow(const MatteFrame& f, std::int32_t row, std::uint8_t* into) {
    const std::uint8_t* controlRow = ControlRow(f, row);
    const std::uint32_t* offsets = f.columnOffsets.data();
    const std::size_t bytes = f.controlRowBytes;
    switch (f.control.bitsPerPixel) {
        case 8: return WeightKeysOfRow<8>(f.level, controlRow, bytes, f.straight, offsets, f.columns, into);
        case 16: return WeightKeysOfRow<16>(f.level, controlRow, bytes, f.straight, offsets, f.columns, into);
        case 24: return WeightKeysOfRow<24>(f.level, controlRow, bytes, f.straight, offsets, f.columns, into);
        default: return WeightKeysOfRow<32>(f.level, controlRow, bytes, f.straight, offsets, f.columns, into);
    }
}

// Draws a frame's rows one at a time, in order; frame rows that fall on the
// same control row share its keys.
class MatteRowDrawer {
public:
    explicit MatteRowDrawer(const MatteFrame& frame)
        : frame_(frame), keys_(static_cast<std::size_t>(frame.columns) + 1) {}  // + 1: never empty

    // Row y over in from out, which point at the row's first word; with
    // nextFollows the row after it comes next, and is fetched on the way.
    void Draw(std::int32_t y, Pixel32* in, const Pixel32* out, bool nextFollows) {
        const MatteFrame& f = frame_;
        const std::int32_t columns = f.columns;
        const bool kept = !f.rowKeys.empty();
        if (kept)
            rowKeys_ = f.rowKeys[y];
        else if (f.controlRows[y] != keysRow_)
            rowKeys_ = KeysOfControlRow(f, keysRow_ = f.controlRows[y], keys_.data());
        MatteNextRow next;
        if (nextFollows) {
            next.in = in + columns;
            next.out = out + columns;
            if (kept && f.rowKeys[y + 1] != rowKeys_) {
                next.control = f.rowKeys[y + 1];
                next.controlBytes = static_cast<std::size_t>(columns);
            } else if (!kept && f.controlRows[y + 1] != keysRow_) {
                next.control = ControlRow(f, f.controlRows[y + 1]);
                next.controlBytes = f.controlRowBytes;
            }
        }
        f.blendRow(in, out, columns, rowKeys_, f.table, next);
    }

private:
    const MatteFrame& frame_;
    std::vector<std::uint8_t> keys_;
    std::int32_t keysRow_ = -1;  // the control row whose keys are held
    const std::uint8_t* rowKeys_ = nullptr;
};

}  // namespace

void KeepMatteFrameKeys(MatteFrame& frame) {
    frame.rowKeys.clear();
    frame.keptKeys.clear();
    if (!frame.draws) return;
    const auto columns = static_cast<std::size_t>(frame.columns);
    // The control rows are in order, so the rows that share one follow each other.
    std::size_t distinct = 0;
    for (std::int32_t y = 0; y < frame.rows; ++y) distinct += y == 0 || frame.controlRows[y] != frame.controlRows[y - 1];
    frame.keptKeys.resize(distinct * columns + 1);  // + 1: never empty
    std::uint8_t* into = frame.keptKeys.data();
    for (std::int32_t y = 0; y < frame.rows; ++y) {
        if (y > 0 && frame.controlRows[y] == frame.controlRows[y - 1]) {
            frame.rowKeys.push_back(frame.rowKeys.back());
            continue;
        }
        frame.rowKeys.push_back(KeysOfControlRow(frame, frame.controlRows[y], into));
        if (frame.rowKeys.back() == into) into += columns;
    }
    // Rows that are their own keys (8-bit, pixel to pixel) need no room.
    if (into == frame.keptKeys.data()) frame.keptKeys = {};
}

void DrawMatteRows(const MatteFrame& frame, Pixel32* inImage, const Pixel32* outImage, std::int32_t firstRow,
                   std::int32_t rowCount) {
    if (!frame.draws) return;
    MatteRowDrawer drawer(frame);
    for (std::int32_t r = 0; r < rowCount; ++r) {
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(frame.columns);
        drawer.Draw(firstRow + r, inImage + offset, outImage + offset, r + 1 < rowCount);
    }
}

std::int32_t MatteRowsWith(SimdLevel level, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                           std::int32_t columns, const ControlImageView& control, const float (&weights)[256],
                           const RowCallbacks& callbacks) {
    MatteFrame frame;
    if (!MatteFrameOf(level, control, rows, columns, weights, frame)) return 1;
    MatteRowDrawer drawer(frame);
    const bool finished =
        ForEachRow(rows, RowNumbering::FromZero, StopLeaves::RowInHand, callbacks, [&](std::int32_t y) {
            const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.columns);
            drawer.Draw(y, inImage + offset, outImage + offset, y + 1 < rows);
        });
    return finished ? 1 : 0;
}

std::int32_t FeatheredMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                                std::int32_t direction, float t, const ControlImageView& control,
                                const RowCallbacks& callbacks) {
    float weights[256];
    FeatheredWeights(direction, t, weights);
    return MatteRowsWith(FastestSimdLevel(), inImage, outImage, rows, columns, control, weights, callbacks);
}

std::int32_t HardMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                           std::int32_t direction, float t, const ControlImageView& control,
                           const RowCallbacks& callbacks) {
    float weights[256];
    HardEdgeWeights(direction, t, weights);
    return MatteRowsWith(FastestSimdLevel(), inImage, outImage, rows, columns, control, weights, callbacks);
}
