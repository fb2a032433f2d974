#pragma once
// Pictures of another shape than the frames, fitted to the frame size: scaled
// to it whole (stretched), letterboxed (scaled to fit inside it, the rest
// black), cropped (scaled to cover it, the middle kept), or refused.

#include <cstdint>
#include <string>

#include "picture.h"

enum class FitMode { Scale, Letterbox, Crop, Refuse };

// "scale", "letterbox" (or "pad"), "crop" or "refuse"; false with a message.
bool ParseFit(const std::string& word, FitMode& mode, std::string& error);

// What the mode does to a picture, for a message: "scaling", "letterboxing", "cropping".
const char* FitVerb(FitMode mode);

// The picture at columns x rows as mode fits it (Refuse: as Scale; the
// refusal comes before). The padding of a letterbox is opaque black.
Frame FitFrame(const Frame& picture, std::int32_t columns, std::int32_t rows, FitMode mode);
