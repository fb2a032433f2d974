// The stand-in media-file library "kvfile.dll": opens image files, tells their
// format and delivers their picture as a control image.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "image_file.h"
#include "kvfile_api.h"
#include "kvfile_counters.h"

namespace {

// The largest file we read into memory.
constexpr std::uint64_t kMaxFileBytes = 256u << 20;
// The most memory kept for the next open once its file is closed.
constexpr std::size_t kMaxKeptBytes = 64u << 20;
constexpr std::size_t kMaxOpenFiles = 16;
constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::size_t kHeaderBytes = 40;

// The file's bytes while it is open: read whole at the open into memory of
// the library's own, and the file closed again at once. The memory of a closed
// file is kept for the next open (the host opens the same file for every
// frame): reading into pages already in use costs a fraction of mapping a view
// of the file anew or of reading into fresh pages, whose first touch is what
// costs.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
    FileBytes& operator=(FileBytes&& other) noexcept {
        data_ = std::move(other.data_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Reads the whole file into this buffer's memory, which grows as needed.
    bool Read(const char* path) {
        size_ = 0;
        const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        bool read = true;
        for (;;) {  // until a read gives nothing: the end of the file
            if (size_ == capacity_ && !Grow()) {
                read = false;
                break;
            }
            const DWORD room = static_cast<DWORD>(std::min<std::size_t>(capacity_ - size_, kMaxReadBytes));
            DWORD got = 0;
            if (!ReadFile(file, data_.get() + size_, room, &got, nullptr)) {
                read = false;
                break;
            }
            if (got == 0) break;
            size_ += got;
        }
        CloseHandle(file);
        if (!read) size_ = 0;
        return read;
    }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

private:
    // Twice the room, up to one byte more than the largest file we read: a
    // file that fills that is refused.
    bool Grow() {
        if (capacity_ > kMaxFileBytes) return false;
        const std::size_t capacity = std::min<std::size_t>(std::max<std::size_t>(2 * capacity_, kFirstCapacity),
                                                           kMaxFileBytes + 1);
        std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[capacity]);
        if (data == nullptr) return false;
        if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
        return true;
    }

    static constexpr std::size_t kFirstCapacity = 1u << 20;
    static constexpr std::size_t kMaxReadBytes = 1u << 30;
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

struct MediaFile {
    std::uint32_t serial = 0;  // handleB; 0 marks a free slot
    FileBytes bytes;
    bool decoded = false;
    bool readable = false;
    // A BMP file's picture is decoded straight into the caller's block by the
    // frame read, so image holds its size, depth and palette only; any other
    // type is decoded whole into image.
    bool bmp = false;
    DecodedImage image;
};

// Process-wide: the host calls the library on one thread.
MediaFile openFiles[kMaxOpenFiles];
std::uint32_t nextSerial = 1;
std::int32_t totalOpens = 0;
bool readersLoaded = false;
// The memory of the last file closed, for the next open.
FileBytes spareBytes;

// The open file the two handles name, or NULL.
MediaFile* Find(std::uint32_t handleA, std::uint32_t handleB) {
    if (handleA == 0 || handleA > kMaxOpenFiles || handleB == 0) return nullptr;
    MediaFile& file = openFiles[handleA - 1];
    return file.serial == handleB ? &file : nullptr;
}

// Decodes the file once, on the first call that needs its picture.
bool Decode(MediaFile& file) {
    if (!file.decoded) {
        std::string error;
        const std::uint8_t* bytes = file.bytes.data();
        const std::size_t size = file.bytes.size();
        file.bmp = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
        file.readable = file.bmp ? ReadBmpShape(bytes, size, file.image, error)
                                 : ReadImageFile(bytes, size, file.image, error);
        file.decoded = true;
    }
    return file.readable;
}

void WriteHeader(std::uint8_t* header, const DecodedImage& image) {
    const std::uint32_t fields[] = {kHeaderBytes, static_cast<std::uint32_t>(image.width),
                                    static_cast<std::uint32_t>(image.height)};
    std::memcpy(header, fields, sizeof fields);
    const std::uint16_t planesAndBits[] = {1, static_cast<std::uint16_t>(image.bitsPerPixel)};
    std::memcpy(header + 12, planesAndBits, sizeof planesAndBits);
    const std::size_t pixelBytes = static_cast<std::size_t>(image.width) * image.height * (image.bitsPerPixel / 8);
    const std::uint32_t rest[] = {0, static_cast<std::uint32_t>(pixelBytes), 0, 0,
                                  static_cast<std::uint32_t>(image.palette.size() / 4), 0};
    std::memcpy(header + 16, rest, sizeof rest);
}

}  // namespace

extern "C" {

std::int32_t KVFILE_CALL LoadAllFileDlls() {
    readersLoaded = true;
    return 1;
}

// The path must carry its name tag behind its NUL; a wrong tag refuses the open.
std::int32_t KVFILE_CALL FILE_OpenFileForRead(std::uint32_t* handleA, std::uint32_t* handleB, const char* path,
                                              const char* /*mediaExtension: told by the file's bytes*/) {
    if (!readersLoaded || handleA == nullptr || handleB == nullptr || path == nullptr) return 0;
    std::size_t length = 0;
    while (length < kMaxPathBytes && path[length] != '\0') ++length;
    if (length == kMaxPathBytes) return 0;
    std::uint32_t tag = 0;
    std::memcpy(&tag, path + length + 1, sizeof tag);
    if (tag != MediaNameTag(path, length)) return 0;

    for (std::size_t slot = 0; slot < kMaxOpenFiles; ++slot) {
        MediaFile& file = openFiles[slot];
        if (file.serial != 0) continue;
        FileBytes bytes = std::move(spareBytes);
        if (!bytes.Read(path)) {
            spareBytes = std::move(bytes);
            return 0;
        }
        file = MediaFile();
        file.serial = nextSerial++;
        if (nextSerial == 0) nextSerial = 1;
        file.bytes = std::move(bytes);
        *handleA = static_cast<std::uint32_t>(slot + 1);
        *handleB = file.serial;
        ++totalOpens;
        return 1;
    }
    return 0;  // too many files open
}

std::int32_t KVFILE_CALL FILE_DoesHaveVideo(std::uint32_t handleA, std::uint32_t handleB) {
    MediaFile* file = Find(handleA, handleB);
    return file != nullptr && Decode(*file) ? 1 : 0;
}

// Writes the picture's own header: its size, depth and palette count.
std::int32_t KVFILE_CALL FILE_GetOrigVideoFormat(std::uint32_t handleA, std::uint32_t handleB, void* formatBlock,
                                                 void* formatScratch) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr || formatBlock == nullptr || !Decode(*file)) return 0;
    WriteHeader(static_cast<std::uint8_t*>(formatBlock), file->image);
    if (formatScratch != nullptr) std::memset(formatScratch, 0, kMediaFormatScratchBytes);
    return 1;
}

// Delivers the picture at its own size (the frame size in columns and rows is
// the caller's business). The request in formatBlock must name the picture's
// own width and height; imageBlock is taken to hold 4 x width x height + 1120
// bytes, the size the request implies, and the picture must fit in that.
std::int32_t KVFILE_CALL FILE_ReadFrame(std::uint32_t handleA, std::uint32_t handleB, std::int32_t /*columns*/,
                                        std::int32_t /*rows*/, std::int32_t /*first*/, std::int32_t /*count*/,
                                        void* imageBlock, void* formatBlock) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr || imageBlock == nullptr || formatBlock == nullptr || !Decode(*file)) return 0;
    std::int32_t request[3];
    std::memcpy(request, formatBlock, sizeof request);
    if (request[1] != file->image.width || request[2] != file->image.height) return 0;
    const std::size_t blockBytes =
        static_cast<std::size_t>(file->image.width) * file->image.height * 4 + kMediaFormatBlockBytes;
    auto* block = static_cast<std::uint8_t*>(imageBlock);
    if (file->bmp) return WriteBmpControlImage(file->bytes.data(), file->bytes.size(), block, blockBytes) ? 1 : 0;
    return WriteControlImage(file->image, block, blockBytes) ? 1 : 0;
}

std::int32_t KVFILE_CALL FILE_CloseMediaFile(std::uint32_t handleA, std::uint32_t handleB) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr) return 0;
    // The larger memory is the one kept, within bounds.
    const std::size_t capacity = file->bytes.capacity();
    if (capacity <= kMaxKeptBytes && capacity >= spareBytes.capacity()) spareBytes = std::move(file->bytes);
    *file = MediaFile();
    return 1;
}

std::int32_t KVFILE_CALL FILE_MakeFilesFilter(std::int32_t /*kind*/, char* filter) {
    if (filter == nullptr) return 0;
    if (kImageFilesFilterBytes > kMediaFilterBytes) return 0;
    std::memcpy(filter, kImageFilesFilter, kImageFilesFilterBytes);
    return 1;
}

std::int32_t KVFILE_CALL KvfileOpenFiles() {
    std::int32_t open = 0;
    for (const MediaFile& file : openFiles) open += file.serial != 0 ? 1 : 0;
    return open;
}

std::int32_t KVFILE_CALL KvfileTotalOpens() { return totalOpens; }

}  // extern "C"
