// The preview host's FFmpeg children as Wine starts them. Wine runs a Unix
// program outside its own processes: CreateProcess succeeds without making
// one, and leaves the process and thread handles it returns uninitialised,
// as whatever its stack held. A render that took them for its child's lost
// one of its own handles with them (its standard output, or the registry key
// the imaging component looks its decoders up under). Here that stack holds
// two handles of the caller, and they must stay open.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ffmpeg_child.h"
#include "import_patch.h"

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

}  // namespace
