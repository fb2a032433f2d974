/*
 * Lets a test check a modal box while the thread that opened it is blocked. A second thread polls
 * the top-level windows, copies what it finds into the shared result, and posts the closing
 * command that releases the blocked call. The result may be read only after that thread is joined,
 * which is why the watch is created before the call that opens the box and asked for its result
 * after it.
 */
#include "message_box_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin_fixture.h"

namespace {

struct Search {
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // In an enumeration callback TRUE means go on and FALSE means stop, so the first match wins.
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // "#32770" is the system's window class for dialogs, message boxes included.
    if (std::string(className) != "#32770") return TRUE;
    reinterpret_cast<Search*>(context)->found = window;
    return FALSE;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM context) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    // The static control's type is a number in the low style bits, not a flag, so it is masked out
    // and compared whole.
    if (_stricmp(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        *reinterpret_cast<bool*>(context) = true;
        return FALSE;
    }
    return TRUE;
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

MessageBoxWatch::MessageBoxWatch(int closeButton, std::function<void(HWND)> inspect, int timeoutMs) {
    thread_ = std::thread([this, closeButton, inspect, timeoutMs] {
        // Only the sleeps are counted: 10000 ms allows 500 looks, 20 ms apart. When they run out,
        // found stays false.
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            Search search;
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) {
                Sleep(20);
                continue;
            }
            HWND box = search.found;
            Sleep(50);  // let the box finish drawing its controls
            seen_.found = true;
            seen_.caption = WindowText(box);
            // A message box's text control has the id 0xFFFF.
            if (HWND text = GetDlgItem(box, 0xFFFF)) seen_.text = WindowText(text);
            EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&seen_.hasIcon));
            seen_.owner = GetWindow(box, GW_OWNER);
            if (inspect) inspect(box);
            // Posted rather than sent, so the watch thread does not wait for the box to handle it.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(closeButton, BN_CLICKED), 0);
            return;
        }
    });
}

MessageBoxWatch::~MessageBoxWatch() {
    if (thread_.joinable()) thread_.join();
}

SeenBox MessageBoxWatch::Result() {
    // Joining first ends all writes to seen_. A later call finds nothing to join and returns the
    // same result.
    if (thread_.joinable()) thread_.join();
    return seen_;
}

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void ExpectAboutBox(const PluginFixture& fixture, const std::string& caption, const std::string& textStart) {
    // The watch must be running already, since the call below does not return while its box is
    // open.
    MessageBoxWatch watch;
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    EXPECT_EQ(fixture.Call(TR_ABOUT, record), 0);
    const SeenBox box = watch.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.caption, caption);
    // A match at position 0 means the text begins with textStart.
    EXPECT_EQ(box.text.rfind(textStart, 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), textStart.size()) << "the credit line follows";
    EXPECT_FALSE(box.hasIcon);
    EXPECT_EQ(box.owner, nullptr);
}

std::int32_t CallExpectingWarning(const PluginFixture& fixture, std::int32_t message, TransitionRecord& record,
                                  const std::string& text, const std::string& caption, HWND owner) {
    MessageBoxWatch watch;
    const std::int32_t result = fixture.Call(message, record);
    const SeenBox box = watch.Result();
    EXPECT_TRUE(box.found) << "no box with \"" << text << "\"";
    // Without a box the remaining checks would only repeat the same failure.
    if (!box.found) return result;
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.owner, owner);
    return result;
}
