#pragma once
// Reads a message box or dialog of this process off the screen and closes it.
// The watch runs on its own thread, because the box is modal on the thread that
// opened it. Needs an X display (the test command provides one).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct SeenBox {
    bool found = false;
    std::string caption;
    std::string text;     // the message text of a message box
    bool hasIcon = false; // a visible icon control
    HWND owner = nullptr;
};

class MessageBoxWatch {
public:
    // Looks for up to timeoutMs for a new top-level dialog of this process; when
    // it appears, reads it, runs inspect (if any) on it, then presses closeButton.
    explicit MessageBoxWatch(int closeButton = IDOK, std::function<void(HWND)> inspect = {},
                             int timeoutMs = 10000);
    ~MessageBoxWatch();
    // Waits for the watch to end and returns what it saw.
    SeenBox Result();

private:
    std::thread thread_;
    SeenBox seen_;
};

// Opens the plug-in's about box through ENTRYPOINT, reads it off the screen
// and checks it: the caption, a text that starts with textStart and goes on
// with the credit line, no icon and no owner. The call must return 0.
class PluginFixture;
void ExpectAboutBox(const PluginFixture& fixture, const std::string& caption, const std::string& textStart);

// Makes the call through ENTRYPOINT and checks the warning box it shows: this
// text and caption, the exclamation icon, this owner (NULL: none). Returns
// what the call returned.
union TransitionRecord;
std::int32_t CallExpectingWarning(const PluginFixture& fixture, std::int32_t message, TransitionRecord& record,
                                  const std::string& text, const std::string& caption, HWND owner);

// True when Wine has an X display to show windows on.
bool HaveDisplay();
