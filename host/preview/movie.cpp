#include "movie.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "output_file.h"

namespace {

using WineUnixFileNameFn = char*(__cdecl*)(const wchar_t* dosName);

// Under Wine the kernel can convert a Windows path to the Unix one that a
// Unix ffmpeg understands; on Windows there is no such export.
WineUnixFileNameFn WineUnixFileName() {
    return reinterpret_cast<WineUnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

// Under Wine a program without ".exe" is the system's own, which wants Unix paths.
bool IsUnixProgram(const std::string& program) {
    return WineUnixFileName() != nullptr && program.find(".exe") == std::string::npos;
}

// The Unix name of a Windows path (under Wine).
std::string UnixPath(const std::string& path) {
    const std::wstring wide = std::filesystem::absolute(path).wstring();
    char* unixName = WineUnixFileName()(wide.c_str());
    if (unixName == nullptr) return path;
    std::string converted = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return converted;
}

// The path as the program being run wants it.
std::string PathFor(const std::string& program, const std::string& path) {
    return IsUnixProgram(program) ? UnixPath(path) : path;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const char* end) {
    const std::string tail = end;
    return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
}

// Runs a Windows program and waits for its exit code.
bool RunAndWait(const std::string& commandLine, DWORD& exitCode, std::string& error) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        error = "cannot run " + commandLine + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Wine starts a Unix program but hands back no process to wait on, so the
// program runs from a small shell script that writes its exit code to a file
// when it ends, and this waits for that file.
bool RunUnixAndWait(const std::vector<std::string>& words, const std::string& scratch, DWORD& exitCode,
                    std::string& error) {
    const std::string script = scratch + ".sh", status = scratch + ".status";
    std::string text;
    for (const std::string& word : words) text += ShellQuoted(word) + " ";
    text += "</dev/null; echo $? >" + ShellQuoted(UnixPath(status)) + "\n";
    std::remove(status.c_str());
    if (!WriteWholeFile(script, text.data(), text.size(), error)) return false;
    DWORD ignored = 0;
    std::string started;
    const bool ran = RunAndWait("Z:\\bin\\sh \"" + UnixPath(script) + "\"", ignored, started);
    bool finished = false;
    for (int waited = 0; ran && waited < 10 * 60 * 10 && !finished; ++waited) {
        Sleep(100);
        std::FILE* file = std::fopen(status.c_str(), "r");
        if (file == nullptr) continue;
        unsigned long code = 0;
        finished = std::fscanf(file, "%lu", &code) == 1;
        std::fclose(file);
        exitCode = code;
    }
    std::remove(script.c_str());
    std::remove(status.c_str());
    if (!ran) error = started;
    else if (!finished) error = words[0] + " did not finish within ten minutes";
    return ran && finished;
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
    std::vector<std::string> words = {PathFor(ffmpeg, ffmpeg), "-y", "-loglevel", "error", "-framerate",
                                      std::to_string(framesPerSecond), "-i", PathFor(ffmpeg, framePattern)};
    if (gif) {
        for (const char* word : {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", "-f", "gif"})
            words.push_back(word);
    } else {
        for (const char* word : {"-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                 "-f", "mp4"})
            words.push_back(word);
    }
    words.push_back(PathFor(ffmpeg, temporary));

    DWORD exitCode = 1;
    bool ran;
    if (IsUnixProgram(ffmpeg)) {
        ran = RunUnixAndWait(words, temporary, exitCode, error);
    } else {
        std::string line;
        for (const std::string& word : words) line += "\"" + word + "\" ";
        ran = RunAndWait(line, exitCode, error);
    }
    std::error_code ignored;
    if (!ran || exitCode != 0) {
        std::filesystem::remove(temporary, ignored);
        if (ran) error = "ffmpeg could not make " + movie + " (exit code " + std::to_string(exitCode) + ")";
        return false;
    }
    return MoveIntoPlace(temporary, movie, error);
}
