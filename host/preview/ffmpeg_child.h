#pragma once
// FFmpeg and ffprobe run as child programs: ffmpeg.exe on the PATH, or, under
// Wine, the system's own. A child never reads the console (its input is
// empty), its messages go to a file that a failure is reported from, and raw
// frames travel to and from it over a loopback socket, which both a Windows
// and a Unix child can open.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FfmpegTool {
    std::string ffmpeg, ffprobe;  // empty when FFmpeg is not installed
    bool unixPrograms = false;    // the system's own under Wine: they take Unix paths

    bool found() const { return !ffmpeg.empty(); }
    // A path as the tools want it.
    std::string PathFor(const std::string& path) const;
};

// Looked for once.
const FfmpegTool& FindFfmpeg();

// What to install when FFmpeg is missing.
std::string FfmpegMissing(const std::string& what);

// One run of a tool.
class ChildRun {
public:
    ChildRun() = default;
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    ~ChildRun();

    // Starts program (a path FindFfmpeg gave) with the arguments; false with a message.
    bool Start(const FfmpegTool& tool, const std::string& program, const std::vector<std::string>& arguments,
               std::string& error);
    // Whether it has ended (exitCode is then set).
    bool Ended();
    // Waits for its end; false with its own last message when it failed.
    bool Finish(std::string& error);
    // Ends it at once, if it still runs.
    void Stop();
    // What it wrote to its standard output.
    std::string Output() const;

private:
    std::string LastMessage() const;

    bool started_ = false, unix_ = false;
    void* process_ = nullptr;                   // a Windows child
    std::wstring outFile_, errFile_, statusFile_, pidFile_;  // a Unix child's files
    unsigned long exitCode_ = 0;
    bool ended_ = false;
};

// A loopback socket that a child connects to ("tcp://127.0.0.1:PORT" in its
// arguments) for raw frames.
class FrameLink {
public:
    FrameLink() = default;
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;
    ~FrameLink();

    // Listens on a free port; false with a message.
    bool Listen(std::string& error);
    std::string Url() const;
    // Waits for child to connect; false with the child's message when it ends first.
    bool Accept(ChildRun& child, const std::string& what, std::string& error);
    bool Send(const void* bytes, std::size_t count);
    // Fills count bytes; false at the end of the stream (ended: before the first byte).
    bool Receive(void* bytes, std::size_t count, bool& ended);
    // Ends the stream, so that the child sees its end.
    void Close();

private:
    // Winsock's SOCKET, kept here without its header, which must come before <windows.h>.
    static constexpr std::uintptr_t kNone = ~std::uintptr_t{0};
    std::uintptr_t listener_ = kNone, peer_ = kNone;
    int port_ = 0;
};
