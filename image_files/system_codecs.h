#pragma once
// The formats decoded by codecs that are maintained and fuzzed for hostile
// files, not by us: on Windows the system's imaging component, natively the
// PNG, JPEG, GIF, TIFF and WebP libraries. Internal to the readers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "image_file.h"

// The reason given for a file of a format this system has no codec for (WebP
// on a Windows without one).
constexpr char kNoSystemDecoder[] = "this system has no decoder for the file's format";

enum class CodecFormat { None, Png, Jpeg, Gif, Tiff, Webp };
// The format the file's signature names.
CodecFormat CodecFormatOf(const std::uint8_t* bytes, std::size_t size);

// The file's first picture as 32 bits with alpha, bottom row first, as it is
// stored (the orientation tag is not applied here). With shapeOnly only the
// width and height are read, the pixels left empty. False, with the reason,
// for a damaged file, one of a format the codecs lack, or a picture beyond
// ImageSizeAllowed.
bool DecodeWithSystemCodecs(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error,
                            bool shapeOnly);
