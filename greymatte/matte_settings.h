#pragma once
// The matte's settings block, which the host stores with the transition, and
// the preparing of a path for the media library.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kMatteSettingsBytes = 304;
constexpr std::size_t kControlPathBytes = 302;
// The dialog writes at most this many characters and the NUL.
constexpr std::size_t kMaxControlPathCharacters = 299;
// Every buffer handed to the media library has room behind the path's NUL for
// the 4-byte name tag.
constexpr std::size_t kNameTagBytes = 4;
constexpr std::size_t kMediaExtensionBytes = 20;
constexpr char kDefaultControlImageName[] = "blk2whte.bmp";

struct MatteSettings {
    std::int8_t feathered;       // nonzero: the feathered renderer; 0: the hard edge
    std::int8_t matteDirection;  // 0: "Fade from Black to White"; nonzero: white to black
    char controlImagePath[kControlPathBytes];  // NUL-terminated
};
static_assert(sizeof(MatteSettings) == kMatteSettingsBytes, "the settings block is 304 bytes");
static_assert(offsetof(MatteSettings, feathered) == 0, "feathered sits at byte 0");
static_assert(offsetof(MatteSettings, matteDirection) == 1, "matteDirection sits at byte 1");
static_assert(offsetof(MatteSettings, controlImagePath) == 2, "controlImagePath sits at byte 2");

// The defaults of a new block: feathered, black to white, and the module's
// directory (its file name cut after the last backslash, which is kept)
// followed by "blk2whte.bmp". When that path would not fit in 299 characters,
// or the module's name came back cut short, the path is left empty: no control
// image rather than the wrong one.
void FillMatteDefaults(MatteSettings& settings, const char* moduleFileName);

// Copies the stored path and its NUL into path (capacity bytes). A field with
// no NUL in its 302 bytes, or a path that does not fit, gives an empty path and
// false: a damaged path is never cut into another file's path.
bool CopyStoredPath(const MatteSettings& settings, char* path, std::size_t capacity);

// Fills mediaExtension with the text after the last "." of the whole path, or
// "BMP" when there is none, cut to 19 characters; then writes the name tag
// into the four bytes behind the path's NUL, which must be the caller's.
void PrepareMediaName(char* path, char (&mediaExtension)[kMediaExtensionBytes]);
