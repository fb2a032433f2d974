// The stand-in media-file library "kvfile.dll": opens image files, tells their
// format and delivers their picture as a control image.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "control_sampling.h"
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

// Memory of the library's own for a file's bytes, growing as it is read.
// The memory of a closed file is kept for the next open (the host opens the
// same control image for every frame): a read into pages already in use costs
// a fraction of a read into fresh ones, whose first touch is what costs, or
// of a view of the file mapped anew.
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

    void Clear() { size_ = 0; }
    // Reads on from the file's position until the end of the file or until
    // this holds limit bytes; false when a read fails or the memory cannot be
    // had. atEnd: the end of the file was reached.
    bool ReadFrom(HANDLE file, std::size_t limit, bool& atEnd) {
        atEnd = false;
        while (size_ < limit) {
            if (size_ == capacity_ && !Grow(limit)) return false;
            const DWORD room = static_cast<DWORD>(std::min<std::size_t>(capacity_, limit) - size_);
            DWORD got = 0;
            if (!ReadFile(file, data_.get() + size_, room, &got, nullptr)) return false;
            if (got == 0) {
                atEnd = true;
                return true;
            }
            size_ += got;
        }
        return true;
    }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

private:
    // Twice the room, at most limit.
    bool Grow(std::size_t limit) {
        const std::size_t capacity = std::min(std::max<std::size_t>(2 * capacity_, kFirstCapacity), limit);
        std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[capacity]);
        if (data == nullptr) return false;
        if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
        return true;
    }

    static constexpr std::size_t kFirstCapacity = 1u << 20;
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Process-wide: the host calls the library on one thread.
FileBytes spareBytes;  // the memory of the last file closed, for the next open

// Pages of the caller's block that a frame read is about to fill, made
// present in one call rather than a fault each as they are first written.
// Where the system refuses (a lock beyond the working set's quota), they are
// filled as they are.
class PagesPresent {
public:
    PagesPresent(void* data, std::size_t bytes) : data_(data), bytes_(bytes) {
        locked_ = bytes != 0 && VirtualLock(data, bytes) != 0;
    }
    PagesPresent(const PagesPresent&) = delete;
    PagesPresent& operator=(const PagesPresent&) = delete;
    ~PagesPresent() {
        if (locked_) VirtualUnlock(data_, bytes_);
    }

private:
    void* data_;
    std::size_t bytes_;
    bool locked_ = false;
};

// Reads bytes bytes at offset of the file into target.
bool ReadAt(HANDLE file, std::uint64_t offset, std::uint8_t* target, std::size_t bytes) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    std::size_t done = 0;
    while (done < bytes) {
        const DWORD room = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, target + done, room, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

// An open file: its handle, its first bytes (or all of them) in memory, and
// what its picture is once decoded. Other processes cannot write the file
// while it is open: it is opened for reading and shared for reading only.
struct MediaFile {
    std::uint32_t serial = 0;  // handleB; 0 marks a free slot
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t fileSize = 0;
    FileBytes bytes;
    bool whole = false;  // bytes holds the whole file
    bool decoded = false;
    bool readable = false;
    // A BMP file's picture is decoded straight into the caller's block by the
    // frame read, so image holds its size, depth and palette only; any other
    // type is decoded whole into image.
    bool bmp = false;
    // Where the BMP file's rows lie as they are delivered, read straight into
    // the block by the frame read; 0 when they are decoded from bytes.
    std::uint64_t rowsOffset = 0;
    DecodedImage image;

    // Opens the file and reads its first kHeadBytes; false (nothing held) when
    // it cannot be opened or read or is larger than we read.
    bool Open(const char* path) {
        handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        bytes = std::move(spareBytes);
        bytes.Clear();
        LARGE_INTEGER size;
        bool opened = bytes.ReadFrom(handle, kHeadBytes, whole);
        if (opened && whole) {
            fileSize = bytes.size();
        } else if (opened) {
            opened = GetFileSizeEx(handle, &size) && size.QuadPart >= 0 &&
                     static_cast<std::uint64_t>(size.QuadPart) <= kMaxFileBytes;
            fileSize = opened ? static_cast<std::uint64_t>(size.QuadPart) : 0;
        }
        if (!opened) Close();
        return opened;
    }
    // The rest of the file into bytes.
    bool ReadWhole() {
        if (whole) return true;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(bytes.size());
        return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
               bytes.ReadFrom(handle, static_cast<std::size_t>(kMaxFileBytes) + 1, whole) && whole;
    }
    // Decodes the file once, on the first call that needs its picture.
    bool Decode() {
        if (decoded) return readable;
        decoded = true;
        std::string error;
        bmp = bytes.size() >= 2 && bytes.data()[0] == 'B' && bytes.data()[1] == 'M';
        if (bmp && !whole && ReadBmpHead(bytes.data(), bytes.size(), fileSize, image, rowsOffset, error) &&
            rowsOffset != 0)
            return readable = true;
        rowsOffset = 0;
        if (!ReadWhole()) return readable = false;
        readable = bmp ? ReadBmpShape(bytes.data(), bytes.size(), image, error)
                       : ReadImageFile(bytes.data(), bytes.size(), image, error);
        return readable;
    }
    // Closes the file and frees the slot; the larger memory is kept for the
    // next open, within bounds.
    void Close() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (bytes.capacity() <= kMaxKeptBytes && bytes.capacity() >= spareBytes.capacity())
            spareBytes = std::move(bytes);
        *this = MediaFile();
    }

    static constexpr std::size_t kHeadBytes = 64u << 10;
};

MediaFile openFiles[kMaxOpenFiles];
std::uint32_t nextSerial = 1;
std::int32_t totalOpens = 0;
bool readersLoaded = false;

// The open file the two handles name, or NULL.
MediaFile* Find(std::uint32_t handleA, std::uint32_t handleB) {
    if (handleA == 0 || handleA > kMaxOpenFiles || handleB == 0) return nullptr;
    MediaFile& file = openFiles[handleA - 1];
    return file.serial == handleB ? &file : nullptr;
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
        if (!file.Open(path)) return 0;
        file.serial = nextSerial++;
        if (nextSerial == 0) nextSerial = 1;
        *handleA = static_cast<std::uint32_t>(slot + 1);
        *handleB = file.serial;
        ++totalOpens;
        return 1;
    }
    return 0;  // too many files open
}

std::int32_t KVFILE_CALL FILE_DoesHaveVideo(std::uint32_t handleA, std::uint32_t handleB) {
    MediaFile* file = Find(handleA, handleB);
    return file != nullptr && file->Decode() ? 1 : 0;
}

// Writes the picture's own header: its size, depth and palette count.
std::int32_t KVFILE_CALL FILE_GetOrigVideoFormat(std::uint32_t handleA, std::uint32_t handleB, void* formatBlock,
                                                 void* formatScratch) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr || formatBlock == nullptr || !file->Decode()) return 0;
    WriteHeader(static_cast<std::uint8_t*>(formatBlock), file->image);
    if (formatScratch != nullptr) std::memset(formatScratch, 0, kMediaFormatScratchBytes);
    return 1;
}

// The picked rows and columns of a picture larger than the frame in either
// side: those that a frame of columns x rows takes, as the matte renderers
// sample it; none when the frame takes every control pixel (or has none).
bool FramePicks(const DecodedImage& image, std::int32_t columns, std::int32_t rows, PicturePicks& picks) {
    if (columns <= 0 || rows <= 0 || (image.width <= columns && image.height <= rows)) return false;
    picks.columns = ControlColumns(image.width, std::min(columns, image.width));
    picks.rows = ControlRows(image.height, std::min(rows, image.height));
    return true;
}

// Delivers the picture, at its own size when the frame of columns x rows
// takes all of it, else with only the rows and columns the frame takes (a
// renderer that maps them pixel to pixel reaches the same control pixels).
// The request in formatBlock must name the picture's own width and height;
// imageBlock is taken to hold 4 x width x height + 1120 bytes, the size the
// request implies, and the picture must fit in that.
std::int32_t KVFILE_CALL FILE_ReadFrame(std::uint32_t handleA, std::uint32_t handleB, std::int32_t columns,
                                        std::int32_t rows, std::int32_t /*first*/, std::int32_t /*count*/,
                                        void* imageBlock, void* formatBlock) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr || imageBlock == nullptr || formatBlock == nullptr || !file->Decode()) return 0;
    const DecodedImage& image = file->image;
    std::int32_t request[3];
    std::memcpy(request, formatBlock, sizeof request);
    if (request[1] != image.width || request[2] != image.height) return 0;
    const std::size_t blockBytes = static_cast<std::size_t>(image.width) * image.height * 4 + kMediaFormatBlockBytes;
    auto* block = static_cast<std::uint8_t*>(imageBlock);
    PicturePicks picks;
    const bool picked = FramePicks(image, columns, rows, picks);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(image.bitsPerPixel / 8);
    const std::size_t pixelBytes = picked ? picks.columns.size() * picks.rows.size() * bytesPerPixel
                                          : static_cast<std::size_t>(image.width) * image.height * bytesPerPixel;
    const PagesPresent present(block, std::min(kHeaderBytes + image.palette.size() + pixelBytes, blockBytes));
    if (file->rowsOffset != 0 && !picked) {
        std::uint8_t* pixels = WriteControlHeader(image, pixelBytes, block, blockBytes);
        return pixels != nullptr && ReadAt(file->handle, file->rowsOffset, pixels, pixelBytes) ? 1 : 0;
    }
    const PicturePicks* wanted = picked ? &picks : nullptr;
    if (file->bmp)
        return file->ReadWhole() &&
                       WriteBmpControlImage(file->bytes.data(), file->bytes.size(), block, blockBytes, wanted)
                   ? 1
                   : 0;
    return WriteControlImage(image, block, blockBytes, wanted) ? 1 : 0;
}

std::int32_t KVFILE_CALL FILE_CloseMediaFile(std::uint32_t handleA, std::uint32_t handleB) {
    MediaFile* file = Find(handleA, handleB);
    if (file == nullptr) return 0;
    file->Close();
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
