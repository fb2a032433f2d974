/*
 * Builds a default settings block, copies its stored path out, and readies a path for the media
 * library. CopyStoredPath checks room for the NUL only, so a buffer passed on to PrepareMediaName
 * needs kNameTagBytes more.
 */
#include "matte_settings.h"

#include <cstring>

#include "kvfile_api.h"

void FillMatteDefaults(MatteSettings& settings, const char* moduleFileName) {
    settings.feathered = 1;
    settings.matteDirection = 0;
    std::memset(settings.controlImagePath, 0, sizeof settings.controlImagePath);
    if (moduleFileName == nullptr) return;
    const char* slash = std::strrchr(moduleFileName, '\\');
    // Without a backslash this is 0 and the path becomes the bare file name.
    const std::size_t directory = slash != nullptr ? static_cast<std::size_t>(slash - moduleFileName) + 1 : 0;
    const std::size_t name = sizeof kDefaultControlImageName - 1;
    // The name has 12 characters, so a directory of 287 still fits (299); the memset above
    // supplies the NUL.
    if (directory + name > kMaxControlPathCharacters) return;
    std::memcpy(settings.controlImagePath, moduleFileName, directory);
    std::memcpy(settings.controlImagePath + directory, kDefaultControlImageName, name);
}

bool CopyStoredPath(const MatteSettings& settings, char* path, std::size_t capacity) {
    if (capacity == 0) return false;
    // Emptied before the checks, so both later failures leave an empty string.
    path[0] = '\0';
    const void* end = std::memchr(settings.controlImagePath, '\0', sizeof settings.controlImagePath);
    if (end == nullptr) return false;
    const std::size_t length = static_cast<const char*>(end) - settings.controlImagePath;
    if (length + 1 > capacity) return false;
    std::memcpy(path, settings.controlImagePath, length + 1);
    return true;
}

void PrepareMediaName(char* path, char (&mediaExtension)[kMediaExtensionBytes]) {
    const char* dot = std::strrchr(path, '.');
    // A path ending in a dot gives an empty extension, not BMP.
    const char* type = dot != nullptr ? dot + 1 : "BMP";
    std::size_t length = std::strlen(type);
    if (length > kMediaExtensionBytes - 1) length = kMediaExtensionBytes - 1;
    std::memcpy(mediaExtension, type, length);
    mediaExtension[length] = '\0';
    WriteMediaNameTag(path);
}
