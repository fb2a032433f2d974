/*
 * Plans a grid of thumbnails within a tile and a pixel bound, then paints each thumbnail with a
 * centred text label below it. PlanSheet fixes the geometry first, and the drawing functions take
 * every cell position from that one layout. SheetFrameOfTile tells which frame belongs in a tile
 * when there are more frames than tiles. A sheet can be filled in one call from a list, or tile by
 * tile on an empty sheet, which needs no list of thumbnails in memory.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdint>

namespace {

// 5 x 7 glyphs, one byte per row from the top, bit 4 the leftmost pixel.
struct Glyph {
    char character;
    std::uint8_t rows[7];
};

constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};
// The advance is the glyph width plus one blank column, so neighbouring characters don't touch.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

const Glyph* FindGlyph(char c) {
    for (const Glyph& glyph : kFont)
        if (glyph.character == c) return &glyph;
    return nullptr;
}

constexpr Pixel32 kBackground = 0xFF202020u;
constexpr Pixel32 kLabelColour = 0xFFF0F0F0u;

}  // namespace

// frameColumns must not be zero, as it divides below. A 1920 x 1080 frame gives a 160 x 90
// thumbnail and, with 100 tiles 10 across, a sheet of 1644 x 1144.
SheetLayout PlanSheet(std::int32_t frameColumns, std::int32_t frameRows, std::int32_t count, std::int32_t perRow) {
    SheetLayout layout;
    layout.thumbColumns = std::min(frameColumns, kSheetThumbWidth);
    // The product is taken in 64 bits before the division, and a very wide frame still gets one
    // row: 1000 x 2 would otherwise scale to 0.
    layout.thumbRows = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(static_cast<std::int64_t>(frameRows) * layout.thumbColumns / frameColumns));
    const std::int64_t tilePixels =
        std::int64_t{layout.thumbColumns + kSheetGap} * (layout.thumbRows + kSheetLabelBand + kSheetGap);
    // Whole rows of tiles within the pixel bound, or one shorter row when a full one is too large.
    const std::int64_t wanted = std::max(1, std::min(count, kMaxSheetTiles));
    const std::int64_t across = std::max<std::int64_t>(1, std::min<std::int64_t>(perRow, wanted));
    // Zero here means that a single row of this width already exceeds the bound; the tile count
    // then becomes what fits side by side, and perRow shrinks to it below.
    const std::int64_t rowsThatFit = kMaxSheetPixels / (across * tilePixels);
    const std::int64_t tiles = rowsThatFit > 0 ? std::min(wanted, rowsThatFit * across) : kMaxSheetPixels / tilePixels;
    layout.tiles = static_cast<std::int32_t>(std::max<std::int64_t>(1, tiles));
    layout.perRow = std::max(1, std::min(perRow, layout.tiles));
    // Rounded up, so a partly filled last row gets its space: 7 tiles at 3 per row take 3 rows.
    const std::int32_t sheetRows = (layout.tiles + layout.perRow - 1) / layout.perRow;
    layout.columns = kSheetGap + layout.perRow * (layout.thumbColumns + kSheetGap);
    layout.rows = kSheetGap + sheetRows * (layout.thumbRows + kSheetLabelBand + kSheetGap);
    return layout;
}

std::int32_t SheetFrameOfTile(std::int32_t tile, std::int32_t tiles, std::int32_t count) {
    if (tiles <= 1) return 0;
    // tile x (count - 1) / (tiles - 1), rounded.
    const std::int64_t spread = std::int64_t{tile} * (count - 1);
    // Adding half the divisor rounds to the nearest frame; with 8 frames on 4 tiles, the tiles
    // show frames 0, 2, 5 and 7.
    return static_cast<std::int32_t>((2 * spread + (tiles - 1)) / (2 * std::int64_t{tiles - 1}));
}

std::int32_t LabelWidth(const std::string& text, int scale) {
    // The last character has no blank column after it: "0.333" is 5 x 6 - 1 = 29 pixels at scale
    // 1. Empty text is handled apart because the unsigned subtraction would wrap.
    return text.empty() ? 0 : static_cast<std::int32_t>((text.size() * kGlyphAdvance - 1) * scale);
}

void DrawLabel(Frame& picture, std::int32_t x, std::int32_t y, const std::string& text, int scale, Pixel32 colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr) continue;
        // The position comes from the index, so a character without a glyph still takes up its
        // width.
        const std::int32_t left = x + static_cast<std::int32_t>(i) * kGlyphAdvance * scale;
        for (int gy = 0; gy < kGlyphHeight * scale; ++gy)
            for (int gx = 0; gx < kGlyphWidth * scale; ++gx) {
                if (((glyph->rows[gy / scale] >> (kGlyphWidth - 1 - gx / scale)) & 1) == 0) continue;
                const std::int32_t px = left + gx, py = y + gy;
                if (px >= 0 && px < picture.columns && py >= 0 && py < picture.rows) picture.At(px, py) = colour;
            }
    }
}

Frame EmptyContactSheet(const SheetLayout& layout) { return Frame(layout.columns, layout.rows, kBackground); }

void DrawSheetTile(Frame& sheet, const SheetLayout& layout, std::int32_t tile, const Frame& thumbnail,
                   const std::string& label) {
    // Surplus tiles are ignored, since their cells would lie outside the planned sheet.
    if (tile < 0 || tile >= layout.tiles) return;
    const std::int32_t cellX = kSheetGap + tile % layout.perRow * (layout.thumbColumns + kSheetGap);
    const std::int32_t cellY = kSheetGap + tile / layout.perRow * (layout.thumbRows + kSheetLabelBand + kSheetGap);
    for (std::int32_t y = 0; y < thumbnail.rows && y < layout.thumbRows; ++y)
        for (std::int32_t x = 0; x < thumbnail.columns && x < layout.thumbColumns; ++x)
            sheet.At(cellX + x, cellY + y) = thumbnail.At(x, y) | 0xFF000000u;
    // Twice the font size when it fits under the thumbnail, else the plain size.
    const int scale = LabelWidth(label, 2) <= layout.thumbColumns ? 2 : 1;
    const std::int32_t width = LabelWidth(label, scale);
    // A label wider than the thumbnail starts at its left edge instead of reaching back into the
    // previous cell.
    const std::int32_t x = cellX + std::max(0, (layout.thumbColumns - width) / 2);
    const std::int32_t y = cellY + layout.thumbRows + (kSheetLabelBand - kGlyphHeight * scale) / 2;
    DrawLabel(sheet, x, y, label, scale, kLabelColour);
}

Frame MakeContactSheet(const SheetLayout& layout, const std::vector<Frame>& thumbnails,
                       const std::vector<std::string>& labels) {
    Frame sheet = EmptyContactSheet(layout);
    for (std::size_t i = 0; i < thumbnails.size(); ++i)
        DrawSheetTile(sheet, layout, static_cast<std::int32_t>(i), thumbnails[i], i < labels.size() ? labels[i] : "");
    return sheet;
}
