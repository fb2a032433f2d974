#pragma once
// Files that appear whole or not at all: the bytes go to a ".part" file beside
// the target, which is renamed over it only once everything is written. A stop
// or a failure half-way leaves no half-written output under the target's name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes bytes to path; false with a message naming the file on failure.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t count, std::string& error);

// Moves a finished temporary file over path; false with a message on failure.
bool MoveIntoPlace(const std::string& temporary, const std::string& path, std::string& error);

// Reads a whole file of at most maxBytes; false with a message naming the file.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// The temporary name that WriteWholeFile uses for path.
std::string PartialFileName(const std::string& path);
