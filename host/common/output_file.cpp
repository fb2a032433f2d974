/*
 * Writes a file through a temporary one beside it, and reads a file up to a size limit.
 * WriteWholeFile fills and closes the ".part" file, then MoveIntoPlace renames it over the target.
 * Failures come back as false with a message.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "utf8_path.h"

std::string PartialFileName(const std::string& path) { return path + ".part"; }

bool MoveIntoPlace(const std::string& temporary, const std::string& path, std::string& error) {
    std::error_code failed;
    // Replaces an existing target; with an error code given, a failed rename is reported there
    // instead of thrown.
    std::filesystem::rename(PathFromUtf8(temporary), PathFromUtf8(path), failed);
    if (!failed) return true;
    std::filesystem::remove(PathFromUtf8(temporary), failed);
    error = "cannot write " + path + ": " + failed.message();
    return false;
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t count, std::string& error) {
    const std::string temporary = PartialFileName(path);
    std::FILE* file = OpenFile(temporary, "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    // Closing flushes buffered bytes, so it can fail after a full fwrite. It runs even after a
    // short write, because Windows will not normally remove or rename an open file.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        std::filesystem::remove(PathFromUtf8(temporary), ignored);
        error = "cannot write " + path + " (disk full?)";
        return false;
    }
    return MoveIntoPlace(temporary, path, error);
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
    std::error_code ignored;
    // A missing path is no folder either, so it goes on to OpenFile and is reported there.
    if (std::filesystem::is_directory(PathFromUtf8(path), ignored)) {
        error = "cannot read " + path + ": it is a folder, not a file";
        return false;
    }
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[4096];
    std::size_t got;
    // Reading stops soon after the limit is passed: with maxBytes 5000 a 20000-byte file leaves
    // 8192 bytes here, enough to refuse it below.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= maxBytes)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    if (bytes.size() > maxBytes) {
        error = path + " is too large (more than " + std::to_string(maxBytes) + " bytes)";
        return false;
    }
    return true;
}
