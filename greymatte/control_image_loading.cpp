#include "control_image_loading.h"

#include <cstring>

#include "kvfile_api.h"
#include "matte_settings.h"

namespace {

constexpr char kAllocationFailureText[] = "Not enough Ram to complete this operation.";
constexpr char kAllocationFailureCaption[] = "KERVO Library";
// The largest image block asked for; beyond it 32-bit size arithmetic fails.
constexpr std::uint64_t kMaxImageBlockBytes = 0x7FFFFFFF;

bool OpenMediaFile(char* path, MediaFileHandles& handles) {
    char mediaExtension[kMediaExtensionBytes];
    PrepareMediaName(path, mediaExtension);
    return FILE_OpenFileForRead(&handles.handleA, &handles.handleB, path, mediaExtension) != 0;
}

void ReportAllocationFailure() {
    MessageBoxA(nullptr, kAllocationFailureText, kAllocationFailureCaption, MB_OK | MB_ICONEXCLAMATION);
}

// A zero-filled movable block, locked; NULL handle and pointer on failure.
std::uint8_t* AllocateLocked(std::size_t bytes, HGLOBAL& handle) {
    handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (handle == nullptr) return nullptr;
    auto* data = static_cast<std::uint8_t*>(GlobalLock(handle));
    if (data == nullptr) {
        GlobalFree(handle);
        handle = nullptr;
    }
    return data;
}

void FreeLocked(HGLOBAL& handle, std::uint8_t*& data) {
    if (handle == nullptr) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
    handle = nullptr;
    data = nullptr;
}

std::int32_t Read32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Write32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The format header turned into the request for the frame read: the file's
// own width and height, 32 bits per pixel, uncompressed.
void MakeFrameRequest(std::uint8_t* format, std::int32_t width, std::int32_t height) {
    Write32(format + 0, 40);
    format[14] = 32;
    format[15] = 0;
    Write32(format + 16, 0);
    // ((32 x width + 31) / 32) x 4 x height, in 64 bits: 32 x width alone may pass 32 bits.
    const std::uint64_t rowBytes = (32 * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    Write32(format + 20, static_cast<std::uint32_t>(rowBytes * static_cast<std::uint64_t>(height)));
    for (int offset = 24; offset < 40; offset += 4) Write32(format + offset, 0);
}

bool Fail(LoadedControlImage& loaded) {
    ReleaseControlImage(loaded);
    return false;
}

}  // namespace

std::int32_t FileHasImages(char* path) {
    MediaFileHandles handles;
    if (!OpenMediaFile(path, handles)) return 0;
    const bool hasImages = FILE_DoesHaveVideo(handles.handleA, handles.handleB) != 0;
    FILE_CloseMediaFile(handles.handleA, handles.handleB);
    return hasImages ? 1 : 0;
}

bool LoadControlImage(char* path, std::int32_t rows, std::int32_t columns, LoadedControlImage& loaded) {
    loaded = LoadedControlImage();
    if (!OpenMediaFile(path, loaded.file)) return false;
    loaded.open = true;

    loaded.formatBlock = AllocateLocked(kMediaFormatBlockBytes, loaded.formatHandle);
    if (loaded.formatBlock == nullptr) {
        ReportAllocationFailure();
        return Fail(loaded);
    }
    char formatScratch[kMediaFormatScratchBytes];
    if (!FILE_GetOrigVideoFormat(loaded.file.handleA, loaded.file.handleB, loaded.formatBlock, formatScratch))
        return Fail(loaded);

    // The library's sizes are not trusted: the block they imply must be one we can ask for.
    const std::int32_t width = Read32(loaded.formatBlock + 4);
    const std::int32_t height = Read32(loaded.formatBlock + 8);
    if (width <= 0 || height <= 0) return Fail(loaded);
    const std::uint64_t imageBytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 + kMediaFormatBlockBytes;
    if (imageBytes > kMaxImageBlockBytes) return Fail(loaded);
    loaded.imageBytes = static_cast<std::size_t>(imageBytes);
    loaded.imageBlock = AllocateLocked(loaded.imageBytes, loaded.imageHandle);
    if (loaded.imageBlock == nullptr) {
        ReportAllocationFailure();
        return Fail(loaded);
    }

    MakeFrameRequest(loaded.formatBlock, width, height);
    if (!FILE_ReadFrame(loaded.file.handleA, loaded.file.handleB, columns, rows, 0, 1, loaded.imageBlock,
                        loaded.formatBlock))
        return Fail(loaded);
    // Before a pixel is read, the delivered header must fit in the block.
    if (!ViewControlImage(loaded.imageBlock, loaded.imageBytes, loaded.view)) return Fail(loaded);
    return true;
}

void ReleaseControlImage(LoadedControlImage& loaded) {
    FreeLocked(loaded.imageHandle, loaded.imageBlock);
    FreeLocked(loaded.formatHandle, loaded.formatBlock);
    if (loaded.open) FILE_CloseMediaFile(loaded.file.handleA, loaded.file.handleB);
    loaded.open = false;
}
