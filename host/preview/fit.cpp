#include "fit.h"

#include <algorithm>

namespace {

constexpr Pixel32 kPadding = 0xFF000000u;

// The length along one side that keeps the picture's shape when the other
// side becomes other: part * other / whole, rounded, at least 1.
std::int32_t Proportional(std::int32_t part, std::int32_t other, std::int32_t whole) {
    const std::int64_t length = (static_cast<std::int64_t>(part) * other * 2 + whole) / (2 * whole);
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, length));
}

// Copies the w x h rectangle at (x, y) from the top left of from.
Frame Cut(const Frame& from, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    Frame part(w, h);
    for (std::int32_t row = 0; row < h; ++row)
        for (std::int32_t column = 0; column < w; ++column) part.At(column, row) = from.At(x + column, y + row);
    return part;
}

}  // namespace

bool ParseFit(const std::string& word, FitMode& mode, std::string& error) {
    if (word == "scale") mode = FitMode::Scale;
    else if (word == "letterbox" || word == "pad") mode = FitMode::Letterbox;
    else if (word == "crop") mode = FitMode::Crop;
    else if (word == "refuse") mode = FitMode::Refuse;
    else {
        error = "--fit takes scale, letterbox (or pad), crop or refuse, not \"" + word + "\"";
        return false;
    }
    return true;
}

const char* FitVerb(FitMode mode) {
    switch (mode) {
    case FitMode::Letterbox: return "letterboxing";
    case FitMode::Crop: return "cropping";
    default: return "scaling";
    }
}

Frame FitFrame(const Frame& picture, std::int32_t columns, std::int32_t rows, FitMode mode) {
    // Wider than the frames: its width sets the scale of a letterbox, its height that of a crop.
    const bool wider = static_cast<std::int64_t>(picture.columns) * rows > static_cast<std::int64_t>(picture.rows) * columns;
    if (mode == FitMode::Letterbox) {
        const std::int32_t w = wider ? columns : std::min(columns, Proportional(picture.columns, rows, picture.rows));
        const std::int32_t h = wider ? std::min(rows, Proportional(picture.rows, columns, picture.columns)) : rows;
        const Frame inner = ScaleFrame(picture, w, h);
        Frame boxed(columns, rows, kPadding);
        const std::int32_t x0 = (columns - w) / 2, y0 = (rows - h) / 2;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) boxed.At(x0 + x, y0 + y) = inner.At(x, y);
        return boxed;
    }
    if (mode == FitMode::Crop) {
        const std::int32_t w = wider ? std::min(picture.columns, Proportional(columns, picture.rows, rows)) : picture.columns;
        const std::int32_t h = wider ? picture.rows : std::min(picture.rows, Proportional(rows, picture.columns, columns));
        return ScaleFrame(Cut(picture, (picture.columns - w) / 2, (picture.rows - h) / 2, w, h), columns, rows);
    }
    return ScaleFrame(picture, columns, rows);
}
