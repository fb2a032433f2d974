#include <winsock2.h>
#include <windows.h>

#include "ffmpeg_child.h"

#include <algorithm>
#include <filesystem>

#include "utf8_path.h"

namespace {

using WineUnixFileNameFn = char*(__cdecl*)(const wchar_t* dosName);

// Under Wine the kernel can convert a Windows path to the Unix one that a
// Unix program understands; on Windows there is no such export.
WineUnixFileNameFn WineUnixFileName() {
    return reinterpret_cast<WineUnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

std::string UnixPath(const std::wstring& path) {
    std::error_code ignored;
    const std::wstring full = std::filesystem::absolute(path, ignored).wstring();
    char* unixName = WineUnixFileName()(full.c_str());
    if (unixName == nullptr) return Utf8FromWide(path);
    std::string converted = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return converted;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One argument as the Windows command-line rules read it back (and Wine's
// start of a Unix program splits its command line by the same rules).
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        for (; i < argument.size() && argument[i] == L'\\'; ++i) ++backslashes;
        if (i == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        quoted.append(argument[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted += argument[i];
    }
    return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& words) {
    std::wstring line;
    for (const std::string& word : words) line += (line.empty() ? L"" : L" ") + Quoted(WideFromUtf8(word));
    return line;
}

bool Launch(std::wstring line, HANDLE input, HANDLE output, HANDLE errors, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process) != 0;
}

std::wstring TemporaryFile() {
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"pvw", 0, name) == 0) return L"";
    return name;
}

std::string ReadText(const std::wstring& path, std::size_t limit) {
    std::string text;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return text;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, size > static_cast<long>(limit) ? size - static_cast<long>(limit) : 0, SEEK_SET);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The child's wrapper under Wine: Wine starts a Unix program without a
// process to wait on, so a shell runs it and leaves its process id and, at
// its end, its exit code in files. The shell itself says nothing (not even
// that the child was stopped).
constexpr char kUnixWrapper[] =
    "out=$1 err=$2 status=$3 pid=$4; shift 4; exec 2>/dev/null; "
    "\"$@\" </dev/null >\"$out\" 2>\"$err\" & echo $! >\"$pid\"; wait $!; echo $? >\"$status\"";

// Wine makes no Windows process for a Unix program, and the process and thread
// handles it returns are left uninitialised: they may name any handle of ours
// (the standard output, a registry key), so they are never closed or used.
bool StartUnix(const std::vector<std::string>& words) {
    PROCESS_INFORMATION process{};
    return Launch(CommandLine(words), nullptr, nullptr, nullptr, process);
}

}  // namespace

std::string FfmpegTool::PathFor(const std::string& path) const {
    return unixPrograms ? UnixPath(WideFromUtf8(path)) : path;
}

namespace {

// ffmpeg and ffprobe in folder: Windows programs, or under Wine Unix ones.
FfmpegTool FfmpegIn(std::wstring folder) {
    FfmpegTool tool;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    for (const bool unixPrograms : {false, true}) {
        if (unixPrograms && WineUnixFileName() == nullptr) break;
        const wchar_t* ending = unixPrograms ? L"" : L".exe";
        const std::wstring ffmpeg = folder + L"ffmpeg" + ending, ffprobe = folder + L"ffprobe" + ending;
        if (!IsFile(ffmpeg)) continue;
        tool.ffmpeg = Utf8FromWide(ffmpeg);
        if (IsFile(ffprobe)) tool.ffprobe = Utf8FromWide(ffprobe);
        tool.unixPrograms = unixPrograms;
        break;
    }
    return tool;
}

FfmpegTool LookForFfmpeg() {
    // PREVIEW_FFMPEG names the folder of the FFmpeg to use instead of the one found.
    if (const wchar_t* chosen = _wgetenv(L"PREVIEW_FFMPEG")) return FfmpegIn(chosen);
    FfmpegTool tool;
    wchar_t found[MAX_PATH];
    if (SearchPathW(nullptr, L"ffmpeg.exe", nullptr, MAX_PATH, found, nullptr) > 0) {
        tool.ffmpeg = Utf8FromWide(found);
        if (SearchPathW(nullptr, L"ffprobe.exe", nullptr, MAX_PATH, found, nullptr) > 0)
            tool.ffprobe = Utf8FromWide(found);
        return tool;
    }
    if (WineUnixFileName() == nullptr) return tool;
    for (const wchar_t* folder : {L"Z:\\usr\\bin\\", L"Z:\\usr\\local\\bin\\"}) {
        tool = FfmpegIn(folder);
        if (tool.found()) break;
    }
    return tool;
}

}  // namespace

const FfmpegTool& FindFfmpeg() {
    static const FfmpegTool tool = LookForFfmpeg();
    return tool;
}

std::string FfmpegMissing(const std::string& what) {
    return what + " needs FFmpeg (ffmpeg and ffprobe), which is not installed: on Debian apt-get install ffmpeg, "
                  "on Windows put ffmpeg.exe and ffprobe.exe on the PATH";
}

// ---------------------------------------------------------------- ChildRun

ChildRun::~ChildRun() {
    Stop();
    if (process_ != nullptr) CloseHandle(process_);
    for (const std::wstring* file : {&outFile_, &errFile_, &statusFile_, &pidFile_})
        if (!file->empty()) DeleteFileW(file->c_str());
}

bool ChildRun::Start(const FfmpegTool& tool, const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error) {
    unix_ = tool.unixPrograms;
    outFile_ = TemporaryFile();
    errFile_ = TemporaryFile();
    if (unix_) {
        statusFile_ = TemporaryFile();
        pidFile_ = TemporaryFile();
    }
    if (outFile_.empty() || errFile_.empty() || (unix_ && (statusFile_.empty() || pidFile_.empty()))) {
        error = "cannot make a temporary file to run " + program;
        return false;
    }
    if (unix_) {
        std::vector<std::string> words = {"Z:\\bin\\sh", "-c", kUnixWrapper, "sh"};
        for (const std::wstring* file : {&outFile_, &errFile_, &statusFile_, &pidFile_})
            words.push_back(UnixPath(*file));
        words.push_back(tool.PathFor(program));
        words.insert(words.end(), arguments.begin(), arguments.end());
        started_ = StartUnix(words);
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, nullptr);
        HANDLE output = CreateFileW(outFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                                    nullptr);
        HANDLE errors = CreateFileW(errFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                                    nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        PROCESS_INFORMATION process{};
        started_ = Launch(CommandLine(words), input, output, errors, process);
        for (HANDLE handle : {input, output, errors})
            if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (started_) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
        }
    }
    if (!started_) error = "cannot run " + program + " (Windows error " + std::to_string(GetLastError()) + ")";
    return started_;
}

bool ChildRun::Ended() {
    if (!started_ || ended_) return true;
    if (!unix_) {
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
        DWORD code = 1;
        GetExitCodeProcess(process_, &code);
        exitCode_ = code;
        return ended_ = true;
    }
    const std::string status = ReadText(statusFile_, 64);
    if (status.find('\n') == std::string::npos) return false;
    exitCode_ = std::strtoul(status.c_str(), nullptr, 10);
    return ended_ = true;
}

bool ChildRun::Finish(std::string& error) {
    if (!started_) return false;
    if (!unix_) WaitForSingleObject(process_, INFINITE);
    while (!Ended()) Sleep(5);
    if (exitCode_ == 0) return true;
    const std::string message = LastMessage();
    error = "ffmpeg failed (exit code " + std::to_string(exitCode_) + ")" + (message.empty() ? "" : ": " + message);
    return false;
}

void ChildRun::Stop() {
    if (!started_ || Ended()) return;
    if (!unix_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        Ended();
        return;
    }
    std::string pid;
    for (int tries = 0; tries < 1000 && pid.find('\n') == std::string::npos; ++tries, Sleep(5))
        pid = ReadText(pidFile_, 64);
    const unsigned long id = std::strtoul(pid.c_str(), nullptr, 10);
    // The child may have ended by itself meanwhile: kill's complaint about a
    // process that is gone must not reach the user's error output.
    if (id > 1) StartUnix({"Z:\\bin\\sh", "-c", "kill -9 \"$1\" 2>/dev/null", "sh", std::to_string(id)});
    for (int tries = 0; tries < 2000 && !Ended(); ++tries) Sleep(5);
}

std::string ChildRun::Output() const { return ReadText(outFile_, 1 << 20); }

std::string ChildRun::LastMessage() const {
    std::string text = ReadText(errFile_, 4096);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// ---------------------------------------------------------------- FrameLink

FrameLink::~FrameLink() {
    Close();
    if (listener_ != kNone) closesocket(listener_);
}

bool FrameLink::Listen(std::string& error) {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    listener_ = ready ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : kNone;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener_ == kNone || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot open a loopback socket for the frames (error " + std::to_string(WSAGetLastError()) + ")";
        return false;
    }
    // A child started later must not hold the socket open.
    SetHandleInformation(reinterpret_cast<HANDLE>(listener_), HANDLE_FLAG_INHERIT, 0);
    port_ = ntohs(address.sin_port);
    return true;
}

std::string FrameLink::Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

bool FrameLink::Accept(ChildRun& child, const std::string& what, std::string& error) {
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(static_cast<SOCKET>(listener_), &ready);
        timeval wait{0, 20000};
        if (select(0, &ready, nullptr, nullptr, &wait) > 0) break;
        if (child.Ended()) {
            if (child.Finish(error)) error = "ffmpeg ended before it took " + what;
            else error = what + ": " + error;
            return false;
        }
    }
    peer_ = accept(listener_, nullptr, nullptr);
    closesocket(listener_);
    listener_ = kNone;
    if (peer_ == kNone) {
        error = "ffmpeg did not connect for " + what;
        return false;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(peer_), HANDLE_FLAG_INHERIT, 0);
    const int buffer = 4 << 20;
    setsockopt(peer_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    setsockopt(peer_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    return true;
}

bool FrameLink::Send(const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const int sent = send(peer_, next, static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
        if (sent <= 0) return false;
        next += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool FrameLink::Receive(void* bytes, std::size_t count, bool& ended) {
    char* next = static_cast<char*>(bytes);
    const std::size_t wanted = count;
    while (count > 0) {
        const int got = recv(peer_, next, static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
        if (got <= 0) {
            ended = count == wanted;
            return false;
        }
        next += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

void FrameLink::Close() {
    if (peer_ == kNone) return;
    shutdown(peer_, SD_BOTH);
    closesocket(peer_);
    peer_ = kNone;
}
