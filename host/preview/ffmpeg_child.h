#pragma once
// FFmpeg and ffprobe run as child programs: ffmpeg.exe on the PATH, or, under
// Wine, the system's own. A child never reads the console (its input is
// empty), its messages go to a file that a failure is reported from, and raw
// frames travel to and from it through a channel that only this user's
// processes can open (FrameLink).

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

class FrameLink;

// One run of a tool.
class ChildRun {
public:
    ChildRun() = default;
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    ~ChildRun();

    // Starts program (a path FindFfmpeg gave) with the arguments; false with a
    // message. A Unix child's shell makes link's channel before the program
    // starts and removes it when the program ends.
    bool Start(const FfmpegTool& tool, const std::string& program, const std::vector<std::string>& arguments,
               std::string& error, const FrameLink* link = nullptr);
    // Waits until the program itself runs (a Unix child's shell has made the
    // channel); false when the child ended first.
    bool WaitStarted();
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

// The raw frames between this program and one child, through a channel that
// only the current user can reach. For a Unix child under Wine: a FIFO in a
// folder of a random name in the temporary folder, which the child's shell
// makes with mode 0700 (failing when the name is taken) and removes when the
// child ends; this side opens it through Wine's mapping of Unix paths. For a
// Windows child: a named pipe of a random name, one instance, local clients
// only, open to the current user alone.
class FrameLink {
public:
    enum class Direction { ToChild, FromChild };

    FrameLink() = default;
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;
    ~FrameLink();

    // Makes a name for the channel (and a Windows child's pipe); false with a message.
    bool Create(const FfmpegTool& tool, Direction direction, std::string& error);
    // The channel as the child's arguments name it.
    std::string Path() const { return childPath_; }
    bool ToChild() const { return direction_ == Direction::ToChild; }
    // The Unix folder a Unix child's shell makes and removes.
    std::string UnixFolder() const { return unixFolder_; }
    // Opens this end once child (started with this link) has made the channel:
    // false with the child's message when it ends first.
    bool Open(ChildRun& child, const std::string& what, std::string& error);
    // false when the child no longer takes them.
    bool Send(const void* bytes, std::size_t count);
    // Fills count bytes; false at the end of the stream (ended: before the first byte).
    bool Receive(void* bytes, std::size_t count, bool& ended);
    // Ends the stream, so that the child sees its end.
    void Close();

private:
    bool Wait(void* overlapped, unsigned long& done);
    void Connected();

    Direction direction_ = Direction::FromChild;
    bool unix_ = false;
    std::wstring folder_, fifo_;  // a Unix child's channel, as Windows paths
    std::string unixFolder_, childPath_;
    void* handle_ = nullptr;  // this end, once open (a Windows child's pipe from Create)
    void* event_ = nullptr;   // for the waits of overlapped transfers
    void* connect_ = nullptr; // a Windows child's pipe until the child has opened it
    ChildRun* child_ = nullptr;
};
