#pragma once
// The calls of the media-file library "kvfile.dll", as a plug-in imports them,
// and the name tag that every open must carry.
//
// Every call takes and returns 32-bit words with the Windows standard calling
// convention; a nonzero result means success. A file opened with
// FILE_OpenFileForRead stays open until FILE_CloseMediaFile, which must be
// called exactly once for it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
#define KVFILE_CALL __stdcall
#else
#define KVFILE_CALL
#endif

// The tag the library expects in the four bytes behind the NUL of a path it is
// asked to open, little-endian: the 32-bit FNV-1a hash of the path's bytes
// (without the NUL). An open whose tag differs is refused.
inline std::uint32_t MediaNameTag(const char* path, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(path[i])) * 16777619u;
    return hash;
}

inline void WriteMediaNameTag(char* path) {
    const std::size_t length = std::strlen(path);
    const std::uint32_t tag = MediaNameTag(path, length);
    for (int b = 0; b < 4; ++b) path[length + 1 + b] = static_cast<char>((tag >> (8 * b)) & 0xFF);
}

// The "formatBlock" and "imageBlock" the calls fill begin with a 40-byte
// bitmap information header.
constexpr std::size_t kMediaFormatBlockBytes = 1120;
constexpr std::size_t kMediaFormatScratchBytes = 1180;
constexpr std::size_t kMediaFilterBytes = 300;

#if defined(_WIN32)
extern "C" {
std::int32_t KVFILE_CALL LoadAllFileDlls();
std::int32_t KVFILE_CALL FILE_OpenFileForRead(std::uint32_t* handleA, std::uint32_t* handleB, const char* path,
                                              const char* mediaExtension);
std::int32_t KVFILE_CALL FILE_DoesHaveVideo(std::uint32_t handleA, std::uint32_t handleB);
std::int32_t KVFILE_CALL FILE_GetOrigVideoFormat(std::uint32_t handleA, std::uint32_t handleB, void* formatBlock,
                                                 void* formatScratch);
std::int32_t KVFILE_CALL FILE_ReadFrame(std::uint32_t handleA, std::uint32_t handleB, std::int32_t columns,
                                        std::int32_t rows, std::int32_t first, std::int32_t count, void* imageBlock,
                                        void* formatBlock);
std::int32_t KVFILE_CALL FILE_CloseMediaFile(std::uint32_t handleA, std::uint32_t handleB);
std::int32_t KVFILE_CALL FILE_MakeFilesFilter(std::int32_t kind, char* filter);
}
#endif
