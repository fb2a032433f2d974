// The preview host's FFmpeg children as Wine starts them. Wine runs a Unix
// program outside its own processes: CreateProcess succeeds without making
// one, and leaves the process and thread handles it returns uninitialised,
// as whatever its stack held. A render that took them for its child's lost
// one of its own handles with them (its standard output, or the registry key
// the imaging component looks its decoders up under). Here that stack holds
// two handles of the caller, and they must stay open.
//
// The frame channels between the host and its children, both ways, for a
// Unix child under Wine (a FIFO) and for a Windows one (a named pipe), with
// children that take or give less than expected.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ffmpeg_child.h"
#include "import_patch.h"
#include "utf8_path.h"

namespace {

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

decltype(&CreateProcessW) realCreateProcess;
HANDLE leftProcess, leftThread;  // what the stack holds

BOOL WINAPI CreateProcessLeavingHandles(const wchar_t* application, wchar_t* line, SECURITY_ATTRIBUTES* processes,
                                        SECURITY_ATTRIBUTES* threads, BOOL inherit, DWORD flags, void* environment,
                                        const wchar_t* folder, STARTUPINFOW* startup, PROCESS_INFORMATION* info) {
    const BOOL started =
        realCreateProcess(application, line, processes, threads, inherit, flags, environment, folder, startup, info);
    if (started) {
        info->hProcess = leftProcess;
        info->hThread = leftThread;
    }
    return started;
}

// Two fresh events of the caller, left where CreateProcess keeps the handles
// it returns; whether both are still open (and still events) afterwards.
struct LeftHandles {
    LeftHandles() {
        leftProcess = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        leftThread = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~LeftHandles() {
        CloseHandle(leftProcess);
        CloseHandle(leftThread);
    }
    bool open() const { return ResetEvent(leftProcess) != 0 && ResetEvent(leftThread) != 0; }
};

TEST(ChildRun, AUnixProgramClosesNoHandleOfTheCaller) {
    if (!UnderWine()) GTEST_SKIP() << "only Wine starts Unix programs";
    ImportPatch patch(GetModuleHandleW(nullptr), "KERNEL32.dll", "CreateProcessW",
                      reinterpret_cast<void*>(&CreateProcessLeavingHandles));
    ASSERT_TRUE(patch.ok());
    realCreateProcess = reinterpret_cast<decltype(realCreateProcess)>(patch.original());
    FfmpegTool tool;
    tool.ffmpeg = "Z:\\bin\\true";
    tool.unixPrograms = true;
    std::string error;
    {
        LeftHandles left;
        ChildRun run;
        ASSERT_TRUE(run.Start(tool, tool.ffmpeg, {}, error)) << error;
        EXPECT_TRUE(run.Finish(error)) << error;
        EXPECT_TRUE(left.open()) << "closed by a start";
    }
    {
        ChildRun run;
        ASSERT_TRUE(run.Start(tool, "Z:\\bin\\sleep", {"10"}, error)) << error;
        // Stopping a Unix child starts another Unix program, which kills it.
        LeftHandles left;
        run.Stop();
        EXPECT_TRUE(run.Ended());
        EXPECT_TRUE(left.open()) << "closed by a stop";
    }
}

// ---------------------------------------------------------------- frame channels

// Bytes that show where any went missing or moved: each word holds its offset.
std::vector<std::uint8_t> Numbered(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i / 4 >> (i % 4 * 8));
    return bytes;
}

// A scratch file under its Windows path, removed at the end.
struct Scratch {
    Scratch() {
        wchar_t folder[MAX_PATH], name[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"fln", 0, name);
        path = Utf8FromWide(name);
    }
    ~Scratch() { DeleteFileW(WideFromUtf8(path).c_str()); }
    std::vector<std::uint8_t> Read() const {
        std::vector<std::uint8_t> bytes;
        std::FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"rb");
        for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
        if (file != nullptr) std::fclose(file);
        return bytes;
    }
    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string path;
};

std::string BesideThisTest(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return Utf8FromWide(path.substr(0, path.find_last_of(L'\\') + 1) + name);
}

// The two kinds of child: a Unix shell under Wine, and a Windows program.
struct Kind {
    const char* name;
    bool unixPrograms;
};

class FrameChannel : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        tool.unixPrograms = GetParam().unixPrograms;
        if (tool.unixPrograms && !UnderWine()) GTEST_SKIP() << "only Wine starts Unix programs";
    }
    // A child that copies from to to, one of them the channel.
    std::string program() const { return tool.unixPrograms ? "Z:\\bin\\sh" : BesideThisTest(L"copy_stream.exe"); }
    std::vector<std::string> copying(const std::string& script, const std::string& from, const std::string& to) {
        if (!tool.unixPrograms) return {from, to};
        return {"-c", script, "sh", tool.PathFor(from == link.Path() ? to : from)};
    }
    // A child that takes (or gives) only the first bytes and ends.
    std::vector<std::string> cutShort(FrameLink::Direction direction, const std::string& scratch) {
        if (tool.unixPrograms)
            return {"-c", direction == FrameLink::Direction::ToChild ? "head -c 1000 <&3 >/dev/null" : "printf abc >&3"};
        return direction == FrameLink::Direction::ToChild ? std::vector<std::string>{link.Path(), "NUL", "1000"}
                                                          : std::vector<std::string>{scratch, link.Path()};
    }

    FfmpegTool tool;
    FrameLink link;
    ChildRun child;
    std::string error;
};

TEST_P(FrameChannel, CarriesEveryByteToTheChild) {
    // More than the channel holds at once, and no whole number of chunks.
    const std::vector<std::uint8_t> sent = Numbered((3 << 20) + 17);
    Scratch copy;
    ASSERT_TRUE(link.Create(tool, FrameLink::Direction::ToChild, error)) << error;
    ASSERT_TRUE(child.Start(tool, program(), copying("cat <&3 >\"$1\"", link.Path(), copy.path), error, &link)) << error;
    ASSERT_TRUE(link.Open(child, "the bytes", error)) << error;
    EXPECT_TRUE(link.Send(sent.data(), sent.size()));
    link.Close();
    ASSERT_TRUE(child.Finish(error)) << error;
    EXPECT_TRUE(copy.Read() == sent) << "the child got " << copy.Read().size() << " bytes of " << sent.size();
}

TEST_P(FrameChannel, CarriesEveryByteFromTheChildAndThenItsEnd) {
    const std::vector<std::uint8_t> given = Numbered((3 << 20) + 17);
    Scratch source;
    source.Write(given);
    ASSERT_TRUE(link.Create(tool, FrameLink::Direction::FromChild, error)) << error;
    ASSERT_TRUE(child.Start(tool, program(), copying("cat \"$1\" >&3", source.path, link.Path()), error, &link))
        << error;
    ASSERT_TRUE(link.Open(child, "the bytes", error)) << error;
    std::vector<std::uint8_t> got(given.size());
    bool ended = true;
    // In two uneven parts, as frames of another size would be read.
    ASSERT_TRUE(link.Receive(got.data(), 1000, ended));
    ASSERT_TRUE(link.Receive(got.data() + 1000, got.size() - 1000, ended));
    EXPECT_TRUE(got == given);
    std::uint8_t more = 0;
    EXPECT_FALSE(link.Receive(&more, 1, ended));
    EXPECT_TRUE(ended) << "the end came within a byte";
    EXPECT_TRUE(child.Finish(error)) << error;
}

// A child that stops taking must fail the sender, not leave it waiting.
TEST_P(FrameChannel, AChildThatStopsTakingFailsTheSender) {
    const std::vector<std::uint8_t> sent = Numbered(64 << 20);
    ASSERT_TRUE(link.Create(tool, FrameLink::Direction::ToChild, error)) << error;
    ASSERT_TRUE(child.Start(tool, program(), cutShort(FrameLink::Direction::ToChild, ""), error, &link)) << error;
    // It may even have ended before this end was open.
    if (link.Open(child, "the bytes", error)) {
        EXPECT_FALSE(link.Send(sent.data(), sent.size()));
    }
    EXPECT_TRUE(child.Finish(error)) << error;
}

// One that gives less than asked for and ends: what it gave, then the end.
TEST_P(FrameChannel, AChildThatEndsEarlyGivesWhatItWrote) {
    Scratch source;
    source.Write({'a', 'b', 'c'});
    ASSERT_TRUE(link.Create(tool, FrameLink::Direction::FromChild, error)) << error;
    ASSERT_TRUE(child.Start(tool, program(), cutShort(FrameLink::Direction::FromChild, source.path), error, &link))
        << error;
    ASSERT_TRUE(link.Open(child, "the bytes", error)) << error;
    std::uint8_t got[10] = {};
    bool ended = true;
    EXPECT_FALSE(link.Receive(got, sizeof got, ended));
    EXPECT_FALSE(ended) << "three bytes came before the end";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3), "abc");
    EXPECT_TRUE(child.Finish(error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Children, FrameChannel,
                         testing::Values(Kind{"UnixFifo", true}, Kind{"WindowsPipe", false}),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
