#include <windows.h>
#include <ntsecapi.h>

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

// false when Wine cannot map the path (or this is no Wine).
bool ToUnixPath(const std::wstring& path, std::string& converted) {
    std::error_code ignored;
    const std::wstring full = std::filesystem::absolute(path, ignored).wstring();
    const WineUnixFileNameFn unixFileName = WineUnixFileName();
    char* unixName = unixFileName != nullptr ? unixFileName(full.c_str()) : nullptr;
    if (unixName == nullptr) return false;
    converted = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return true;
}

std::string UnixPath(const std::wstring& path) {
    std::string converted;
    return ToUnixPath(path, converted) ? converted : Utf8FromWide(path);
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
// its end, its exit code in files. When the child has a frame channel, the
// shell first makes its folder, private to the user and failing when the name
// is taken, and the FIFO in it, and hands the child the FIFO already open on
// descriptor 3, for reading or for writing. Until this side has opened its
// end (and removed the file "opening" to say so, or half a minute has gone)
// the shell holds the FIFO open both ways: a child that reads finds no end
// of the stream yet, and what a child writes waits for its reader however
// soon the child ends. The FIFO takes 1 MiB at a time (perl is the shell's
// way to the call; 64 KiB takes many times the switches). The shell removes
// the folder when the child ends, however it ends. It says nothing itself
// (not even that the child was stopped) and outlives a Ctrl-C at the
// terminal, so that it still cleans up.
constexpr char kUnixWrapper[] =
    "out=$1 err=$2 status=$3 pid=$4 link=$5 feed=$6; shift 6; exec 2>/dev/null; trap '' INT; "
    "if [ -n \"$link\" ]; then f=$link/frames; "
    "if ! (umask 077 && mkdir \"$link\" && mkfifo \"$f\" && : >\"$link/opening\"); then "
    "echo \"cannot make the private folder $link for the frames\" >\"$err\"; echo 1 >\"$status\"; exit; fi; "
    "exec 5<>\"$f\"; if [ \"$feed\" = in ]; then exec 3<\"$f\"; else exec 3>\"$f\"; fi; "
    "perl -e 'fcntl(STDIN, 1031, 1048576)' <&5; fi; "
    "\"$@\" </dev/null >\"$out\" 2>\"$err\" 5<&- & echo $! >\"$pid\"; exec 3<&-; "
    "n=0; while [ -e \"$link/opening\" ] && [ $n -lt 6000 ]; do sleep 0.005; n=$((n + 1)); done; exec 5<&-; "
    "wait $!; code=$?; [ -z \"$link\" ] || rm -rf \"$link\"; echo $code >\"$status\"";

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
                     std::string& error, const FrameLink* link) {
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
        words.push_back(link != nullptr ? link->UnixFolder() : "");
        words.push_back(link != nullptr && link->ToChild() ? "in" : "out");
        words.push_back(tool.PathFor(program));
        words.insert(words.end(), arguments.begin(), arguments.end());
        started_ = StartUnix(words);
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, nullptr);
        // Removable while open: Wine lets an ended child's handles go a moment
        // after its end, and its files must still go with this run.
        const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
        HANDLE output = CreateFileW(outFile_.c_str(), GENERIC_WRITE, sharing, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE errors = CreateFileW(errFile_.c_str(), GENERIC_WRITE, sharing, &inherit, CREATE_ALWAYS, 0, nullptr);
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

bool ChildRun::WaitStarted() {
    if (!started_) return false;
    if (!unix_) return true;
    while (ReadText(pidFile_, 64).find('\n') == std::string::npos)
        if (Ended()) return false;
        else Sleep(1);
    return true;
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

namespace {

// A name no other process can guess: 128 random bits.
bool RandomName(std::wstring& name) {
    unsigned char bits[16];
    if (!RtlGenRandom(bits, sizeof bits)) return false;
    name = L"preview-frames-";
    for (const unsigned char byte : bits) {
        name += L"0123456789abcdef"[byte >> 4];
        name += L"0123456789abcdef"[byte & 15];
    }
    return true;
}

// A security descriptor whose list lets the current user alone in.
class OwnerOnly {
public:
    bool Make() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool got = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!got) return false;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        ACL* acl = reinterpret_cast<ACL*>(acl_.data());
        return InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) &&
               InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    }
    SECURITY_ATTRIBUTES Attributes() { return {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE}; }

private:
    std::vector<unsigned char> user_, acl_;  // DWORD-aligned by the allocator
    SECURITY_DESCRIPTOR descriptor_{};
};

// The error of a child that ended before it opened its channel.
void EndedEarly(ChildRun& child, const std::string& what, std::string& error) {
    if (child.Finish(error)) error = "ffmpeg ended before it took " + what;
    else error = what + ": " + error;
}

constexpr DWORD kPipeBuffer = 4 << 20;
constexpr std::size_t kChunk = 8 << 20;  // a 1080p frame in one call

}  // namespace

FrameLink::~FrameLink() {
    Close();
    if (event_ != nullptr) CloseHandle(event_);
    // The child's shell removes the channel; this is for a shell that was killed.
    if (!folder_.empty()) {
        DeleteFileW(fifo_.c_str());
        DeleteFileW((folder_ + L"\\opening").c_str());
        RemoveDirectoryW(folder_.c_str());
    }
}

bool FrameLink::Create(const FfmpegTool& tool, Direction direction, std::string& error) {
    unix_ = tool.unixPrograms;
    direction_ = direction;
    std::wstring name;
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event_ == nullptr || !RandomName(name)) {
        error = "cannot make a channel for the frames (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (unix_) {
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
        if (length == 0 || length > MAX_PATH || !ToUnixPath(temporary + name, unixFolder_)) {
            error = "cannot find a temporary folder for the frames' channel";
            return false;
        }
        folder_ = temporary + name;
        fifo_ = folder_ + L"\\frames";
        childPath_ = "pipe:3";
        return true;
    }
    const std::wstring pipe = L"\\\\.\\pipe\\" + name;
    childPath_ = Utf8FromWide(pipe);
    OwnerOnly owner;
    const bool owned = owner.Make();
    SECURITY_ATTRIBUTES attributes = owner.Attributes();
    const DWORD access = direction == Direction::ToChild ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    HANDLE created = owned ? CreateNamedPipeW(pipe.c_str(), access | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                              PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer,
                                              kPipeBuffer, 0, &attributes)
                           : INVALID_HANDLE_VALUE;
    if (created == INVALID_HANDLE_VALUE) {
        error = "cannot make a pipe for the frames (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    handle_ = created;
    // Listening before the child starts: a child that opens the pipe, writes and
    // ends at once still finds this end.
    OVERLAPPED* connect = new OVERLAPPED{};
    connect->hEvent = event_;
    connect_ = connect;
    if (ConnectNamedPipe(handle_, connect) || GetLastError() == ERROR_PIPE_CONNECTED) Connected();
    else if (GetLastError() != ERROR_IO_PENDING) {
        error = "cannot listen on the pipe for the frames (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

void FrameLink::Connected() {
    delete static_cast<OVERLAPPED*>(connect_);
    connect_ = nullptr;
}

bool FrameLink::Open(ChildRun& child, const std::string& what, std::string& error) {
    child_ = &child;
    if (!unix_) {
        DWORD ignored = 0;
        if (connect_ == nullptr || Wait(connect_, ignored)) {
            Connected();
            return true;
        }
        if (child.Ended()) EndedEarly(child, what, error);
        else error = "ffmpeg did not open the pipe for " + what + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The FIFO exists once the program runs. Writes are overlapped, to be given
    // up when the child ends: Wine opens a FIFO for writing as for reading too,
    // so a write would otherwise wait for ever. Reads end when the child, the
    // one writer, has ended.
    if (!child.WaitStarted()) {
        EndedEarly(child, what, error);
        return false;
    }
    const bool toChild = direction_ == Direction::ToChild;
    HANDLE opened = CreateFileW(fifo_.c_str(), toChild ? GENERIC_WRITE : GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                toChild ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    const DWORD failure = GetLastError();
    DeleteFileW((folder_ + L"\\opening").c_str());  // the shell lets go of the FIFO
    if (opened == INVALID_HANDLE_VALUE) {
        SetLastError(failure);
        error = "cannot open the channel for " + what + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    handle_ = opened;
    return true;
}

// Waits for an overlapped transfer; one that the child's end leaves waiting is cancelled.
bool FrameLink::Wait(void* overlapped, unsigned long& done) {
    OVERLAPPED* transfer = static_cast<OVERLAPPED*>(overlapped);
    bool cancelled = false;
    while (WaitForSingleObject(event_, 20) == WAIT_TIMEOUT)
        if (!cancelled && child_->Ended()) {
            CancelIoEx(handle_, transfer);
            cancelled = true;
        }
    return GetOverlappedResult(handle_, transfer, &done, TRUE) != 0;
}

bool FrameLink::Send(const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0 && handle_ != nullptr) {
        OVERLAPPED transfer{};
        transfer.hEvent = event_;
        ResetEvent(event_);
        DWORD sent = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(count, kChunk));
        if ((!WriteFile(handle_, next, chunk, nullptr, &transfer) && GetLastError() != ERROR_IO_PENDING) ||
            !Wait(&transfer, sent) || sent == 0)
            return false;
        next += sent;
        count -= sent;
    }
    return count == 0;
}

bool FrameLink::Receive(void* bytes, std::size_t count, bool& ended) {
    char* next = static_cast<char*>(bytes);
    const std::size_t wanted = count;
    while (count > 0 && handle_ != nullptr) {
        const DWORD chunk = static_cast<DWORD>(std::min(count, kChunk));
        DWORD got = 0;
        if (unix_) {
            if (!ReadFile(handle_, next, chunk, &got, nullptr)) got = 0;
        } else {
            OVERLAPPED transfer{};
            transfer.hEvent = event_;
            ResetEvent(event_);
            if ((!ReadFile(handle_, next, chunk, nullptr, &transfer) && GetLastError() != ERROR_IO_PENDING) ||
                !Wait(&transfer, got))
                got = 0;  // a broken pipe: the child closed its end
        }
        if (got == 0) break;
        next += got;
        count -= got;
    }
    ended = count == wanted;
    return count == 0;
}

void FrameLink::Close() {
    if (handle_ == nullptr) return;
    if (connect_ != nullptr) {  // still listening: the wait ends before its record goes
        DWORD ignored = 0;
        CancelIoEx(handle_, static_cast<OVERLAPPED*>(connect_));
        GetOverlappedResult(handle_, static_cast<OVERLAPPED*>(connect_), &ignored, TRUE);
        Connected();
    }
    // A pipe's bytes still on their way reach the child before its end.
    if (!unix_ && direction_ == Direction::ToChild) FlushFileBuffers(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
}
