#include "matte_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// orderValue: the brightness itself when the direction is set, else 255 minus it.
int OrderValue(int controlValue, std::int32_t direction) {
    return direction != 0 ? controlValue : 255 - controlValue;
}

// The control value of the pixel at byte offset `at` of a control row.
template <int Bits>
int ControlValueAt(const std::uint8_t* row, std::uint32_t at, const std::uint8_t (&paletteValues)[256]) {
    if (Bits == 8) return paletteValues[row[at]];
    if (Bits == 16) {
        const unsigned word = row[at] | row[at + 1] << 8;
        return static_cast<int>(std::max({word & 0x1F, (word >> 5) & 0x1F, (word >> 10) & 0x1F}) * 8);
    }
    return std::max({row[at], row[at + 1], row[at + 2]});
}

// The control value of every pixel of a frame row, from its control row.
template <int Bits>
void RowControlValues(const std::uint8_t* controlRow, const std::uint32_t* columnOffsets, std::int32_t columns,
                      const std::uint8_t (&paletteValues)[256], std::uint8_t* values) {
    for (std::int32_t x = 0; x < columns; ++x)
        values[x] = static_cast<std::uint8_t>(ControlValueAt<Bits>(controlRow, columnOffsets[x], paletteValues));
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

Pixel32 BlendMatte(Pixel32 in, Pixel32 out, float weight) {
    Pixel32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int p = static_cast<int>((in >> shift) & 0xFF);
        const int q = static_cast<int>((out >> shift) & 0xFF);
        const double value = static_cast<double>(q - p) * weight * kBlendScale + p;
        result |= static_cast<Pixel32>(static_cast<int>(value)) << shift;
    }
    return result;
}

std::vector<std::int32_t> ControlColumns(std::int32_t controlWidth, std::int32_t columns) {
    std::vector<std::int32_t> indices(static_cast<std::size_t>(std::max(columns, 0)));
    if (columns <= 0 || controlWidth <= 0) return indices;
    const float step = static_cast<float>(controlWidth) / static_cast<float>(columns);
    double position = 0.0;  // never rounded to a float
    for (std::int32_t& index : indices) {
        index = std::min(static_cast<std::int32_t>(position), controlWidth - 1);
        position += step;
    }
    return indices;
}

std::vector<std::int32_t> ControlRows(std::int32_t controlHeight, std::int32_t rows) {
    std::vector<std::int32_t> indices(static_cast<std::size_t>(std::max(rows, 0)));
    if (rows <= 0 || controlHeight <= 0) return indices;
    const float step = static_cast<float>(controlHeight) / static_cast<float>(rows);
    float position = 0.0f;  // rounded to a float after every row
    for (std::int32_t& index : indices) {
        index = std::min(static_cast<std::int32_t>(position), controlHeight - 1);
        position = position + step;
    }
    return indices;
}

void FeatheredWeights(std::int32_t direction, float t, float (&weights)[256]) {
    const float base = FeatherBase(t);
    for (int v = 0; v < 256; ++v) weights[v] = FeatherWeight(base, OrderValue(v, direction));
}

void HardEdgeWeights(std::int32_t direction, float t, float (&weights)[256]) {
    const std::int32_t threshold = EdgeThreshold(t);
    for (int v = 0; v < 256; ++v) weights[v] = static_cast<float>(EdgeWeight(threshold, OrderValue(v, direction)));
}

std::int32_t MatteRowsWith(MatteBlendRowFn blendRow, Pixel32* inImage, const Pixel32* outImage, std::int32_t rows,
                           std::int32_t columns, const ControlImageView& control, const float (&weights)[256],
                           TestAbortFn testAbort, ProgressIndicateFn progress) {
    if (!control.drawable || rows <= 0) return 1;
    if (columns < 0) columns = 0;
    const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(control.bitsPerPixel / 8);
    const std::size_t controlRowBytes = static_cast<std::size_t>(control.width) * bytesPerPixel;

    // Everything that depends only on the column, the row or the control value, once per frame.
    std::vector<std::uint32_t> columnOffsets;
    columnOffsets.reserve(static_cast<std::size_t>(columns));
    for (std::int32_t column : ControlColumns(control.width, columns))
        columnOffsets.push_back(static_cast<std::uint32_t>(column) * bytesPerPixel);
    const std::vector<std::int32_t> controlRows = ControlRows(control.height, rows);
    std::uint8_t paletteValues[256] = {};
    if (control.bitsPerPixel == 8) PaletteControlValues(control, paletteValues);
    double scaledWeights[256];
    for (int v = 0; v < 256; ++v) scaledWeights[v] = MatteScaledWeight(weights[v]);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(columns) + 1);  // + 1: never empty

    std::int32_t valuesRow = -1;  // the control row whose values are held
    for (std::int32_t y = 0; y < rows; ++y) {
        if (progress) progress(y, rows);
        if (testAbort && testAbort()) return 0;
        const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns);
        // Frame rows that fall on the same control row share its values.
        if (controlRows[y] != valuesRow) {
            valuesRow = controlRows[y];
            const std::uint8_t* controlRow = control.pixels + static_cast<std::size_t>(valuesRow) * controlRowBytes;
            switch (control.bitsPerPixel) {
                case 8: RowControlValues<8>(controlRow, columnOffsets.data(), columns, paletteValues, values.data()); break;
                case 16: RowControlValues<16>(controlRow, columnOffsets.data(), columns, paletteValues, values.data()); break;
                default: RowControlValues<24>(controlRow, columnOffsets.data(), columns, paletteValues, values.data()); break;
            }
        }
        blendRow(inImage + offset, outImage + offset, columns, values.data(), scaledWeights);
    }
    return 1;
}

std::int32_t FeatheredMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                                std::int32_t direction, float t, const ControlImageView& control,
                                TestAbortFn testAbort, ProgressIndicateFn progress) {
    float weights[256];
    FeatheredWeights(direction, t, weights);
    return MatteRowsWith(FastestMatteBlendRow(), inImage, outImage, rows, columns, control, weights, testAbort,
                         progress);
}

std::int32_t HardMatteRows(Pixel32* inImage, const Pixel32* outImage, std::int32_t rows, std::int32_t columns,
                           std::int32_t direction, float t, const ControlImageView& control, TestAbortFn testAbort,
                           ProgressIndicateFn progress) {
    float weights[256];
    HardEdgeWeights(direction, t, weights);
    return MatteRowsWith(FastestMatteBlendRow(), inImage, outImage, rows, columns, control, weights, testAbort,
                         progress);
}
