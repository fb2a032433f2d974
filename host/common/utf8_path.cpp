/*
 * Converts paths between UTF-8 and the forms the system's calls take. On Windows the two
 * converters between UTF-8 and wide text carry all the other functions; elsewhere the bytes pass
 * through unchanged.
 */
#include "utf8_path.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

// The first call measures and the second fills. The length is passed explicitly, so no terminating
// zero is counted; empty text returns early because the call rejects a length of 0.
std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty()) return {};
    // For UTF-8 the last two arguments must be null, or the call fails.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::vector<std::string> Utf8Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    // The array and its strings are one block, freed once. If the split failed, wide is null, the
    // result is empty and this call does nothing.
    LocalFree(wide);
    return arguments;
}

namespace {

// Without WC_NO_BEST_FIT_CHARS a character could quietly become a similar one, and the path would
// name another file. The length of -1 includes the terminating zero, so empty text measures 1 and
// still succeeds.
bool ToAnsi(const std::wstring& wide, std::string& ansi) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) return false;
    ansi.assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi.data(), length, nullptr, nullptr);
    ansi.pop_back();  // the terminating zero
    return true;
}

}  // namespace

std::string AnsiPathOf(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    std::string ansi;
    if (ToAnsi(wide, ansi)) return ansi;
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), MAX_PATH);
    // Zero means failure, such as a file that does not exist. When the buffer is too small the
    // call returns the size it needs, so that is refused too.
    if (length == 0 || length >= MAX_PATH) return "";
    shortName.resize(length);
    // Checked again, since a volume without short names can return the long one.
    return ToAnsi(shortName, ansi) ? ansi : "";
}

std::filesystem::path PathFromUtf8(const std::string& path) { return std::filesystem::path(WideFromUtf8(path)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

// Null on failure, as with fopen. The mode is widened too, because _wfopen takes both as wide
// text.
std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

#else
// Elsewhere file names are bytes, UTF-8 by convention, and pass as they are.

std::filesystem::path PathFromUtf8(const std::string& path) { return std::filesystem::path(path); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
#endif
