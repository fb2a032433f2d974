#include "movie.h"

#include <windows.h>

#include <cctype>
#include <filesystem>

#include "output_file.h"

namespace {

using WineUnixFileNameFn = char*(__cdecl*)(const wchar_t* dosName);

// Under Wine the kernel can convert a Windows path to the Unix one that a
// Unix ffmpeg understands; on Windows there is no such export.
WineUnixFileNameFn WineUnixFileName() {
    return reinterpret_cast<WineUnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

bool IsUnixProgram(const std::string& ffmpeg) { return ffmpeg.find(".exe") == std::string::npos; }

// The path as the ffmpeg being run wants it.
std::string PathFor(const std::string& ffmpeg, const std::string& path) {
    const WineUnixFileNameFn toUnix = WineUnixFileName();
    if (!IsUnixProgram(ffmpeg) || toUnix == nullptr) return path;
    const std::wstring wide = std::filesystem::absolute(path).wstring();
    char* unixName = toUnix(wide.c_str());
    if (unixName == nullptr) return path;
    std::string converted = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return converted;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const char* end) {
    const std::string tail = end;
    return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
}

}  // namespace

bool IsMovieName(const std::string& movie) { return EndsWith(movie, ".mp4") || EndsWith(movie, ".gif"); }

std::string FindFfmpeg() {
    char found[MAX_PATH];
    if (SearchPathA(nullptr, "ffmpeg.exe", nullptr, sizeof found, found, nullptr) > 0) return found;
    if (WineUnixFileName() == nullptr) return "";
    for (const char* candidate : {"Z:\\usr\\bin\\ffmpeg", "Z:\\usr\\local\\bin\\ffmpeg"})
        if (GetFileAttributesA(candidate) != INVALID_FILE_ATTRIBUTES) return candidate;
    return "";
}

bool MakeMovie(const std::string& ffmpeg, const std::string& framePattern, const std::string& movie,
               int framesPerSecond, std::string& error) {
    const bool gif = EndsWith(movie, ".gif");
    const std::string temporary = PartialFileName(movie);
    std::string command = "\"" + ffmpeg + "\" -y -loglevel error -framerate " + std::to_string(framesPerSecond) +
                          " -i \"" + PathFor(ffmpeg, framePattern) + "\" ";
    command += gif ? "-vf \"split[a][b];[a]palettegen[p];[b][p]paletteuse\" -loop 0 -f gif "
                   : "-vf \"scale=trunc(iw/2)*2:trunc(ih/2)*2\" -c:v libx264 -pix_fmt yuv420p -f mp4 ";
    command += "\"" + PathFor(ffmpeg, temporary) + "\"";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = command;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        error = "cannot run " + ffmpeg + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix program's exit code does not come through Wine reliably: judge by the file.
    std::error_code failed;
    if (std::filesystem::file_size(temporary, failed) == 0 || failed) {
        std::filesystem::remove(temporary, failed);
        error = "ffmpeg did not make " + movie;
        return false;
    }
    return MoveIntoPlace(temporary, movie, error);
}
