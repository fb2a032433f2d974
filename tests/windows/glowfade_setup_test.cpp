// The luminance fade's own setup dialog, its settings-failure box and its
// texts, read off the screen of the test's X display.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_probe.h"
#include "dialog_template.h"
#include "glowfade_resource.h"
#include "import_patch.h"
#include "message_box_watch.h"
#include "plugin_fixture.h"
#include "movable_block.h"

namespace {

// Opens the plug-in's real setup dialog with TR_SETUP and checks what it shows and what it leaves
// in the settings block. The call does not return while the dialog is open, so a MessageBoxWatch
// is created first; it runs a function on the open dialog and then closes it with the given
// command. That function copies what it sees into local variables, which the test compares after
// the call and watch.Result(). Other tests read the dialog template straight from the resource, or
// patch one of the plug-in's imports to force a failure.
constexpr char kCaption[] = "Luminance Cross Fade Setup";

class GlowfadeSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and GoogleTest then does not run the test body.
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
    }

    TransitionRecord SetupRecord(HGLOBAL settings) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.settings = settings;
        record.call.ownerWindow = owner.handle();
        return record;
    }

    PluginFixture fixture{"glowfade.tra"};
    TestOwnerWindow owner;
};

// Which radio buttons the open dialog shows checked.
struct Checks {
    // The two flags of a pair are kept apart, so a dialog with both or neither button checked
    // fails the comparison.
    bool useIn, useOut, blackToWhite, whiteToBlack;
    bool operator==(const Checks& o) const {
        return useIn == o.useIn && useOut == o.useOut && blackToWhite == o.blackToWhite &&
               whiteToBlack == o.whiteToBlack;
    }
};

std::ostream& operator<<(std::ostream& out, const Checks& c) {
    // GoogleTest prints a failed comparison through this operator; without it the output would be
    // raw bytes.
    return out << "{in " << c.useIn << ", out " << c.useOut << ", black to white " << c.blackToWhite
               << ", white to black " << c.whiteToBlack << "}";
}

Checks CheckedButtons(HWND dialog) {
    auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
    return {checked(IDC_USE_IN_LUMA), checked(IDC_USE_OUT_LUMA), checked(IDC_BLACK_TO_WHITE),
            checked(IDC_WHITE_TO_BLACK)};
}

struct DialogCase {
    const char* what;
    std::vector<std::uint8_t> before;
    // Read before the clicks, in the order In, Out, black to white, white to black.
    Checks shown;
    std::vector<int> clicks;
    int closeButton;
    // The whole block after the call, so a change to its trailing bytes is caught too.
    std::vector<std::uint8_t> after;
};

// Closes with the close box, which reaches the dialog as the Cancel command;
// the watch's own command then names no control.
constexpr int kCloseBox = 0xFFFF;

class GlowfadeDialogTest : public GlowfadeSetupTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(GlowfadeDialogTest, ShowsTheBlockAndWritesItBackOnlyOnOk) {
    const DialogCase& c = GetParam();
    SCOPED_TRACE(c.what);
    HGLOBAL settings = MovableCopy(c.before);
    TransitionRecord record = SetupRecord(settings);
    Checks shown{};
    MessageBoxWatch watch(c.closeButton, [&](HWND dialog) {
        // Taken first, since the clicks below change what it reads.
        shown = CheckedButtons(dialog);
        for (const int id : c.clicks) ClickButton(dialog, id);
        // Posted, not sent: the message waits in the dialog's queue, and this function can return
        // before the dialog closes.
        if (c.closeButton == kCloseBox) PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    const SeenBox seen = watch.Result();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, kCaption);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(record.call.settings, settings);
    EXPECT_EQ(MovableBytes(settings), c.after);
    EXPECT_EQ(LockCount(settings), 0u);
    GlobalFree(settings);
}

// Byte 0 set shows the In button, byte 1 set shows White to Black. The block {0x80, 0xFF, 0, 0}
// therefore opens as {true, false, false, true}; OK turns it into {1, 1, 0, 0}, while Cancel keeps
// 0x80 and 0xFF. OK leaves bytes 2 and 3 alone, as 0xAA and 0xBB show. With the one-byte block
// {0}, the click on In is stored as {1}, but the chosen direction is dropped because the block has
// no room for it.
INSTANTIATE_TEST_SUITE_P(
    Choices, GlowfadeDialogTest,
    ::testing::Values(
        DialogCase{"defaults, Cancel", {0, 1, 0, 0}, {false, true, false, true}, {}, IDCANCEL, {0, 1, 0, 0}},
        DialogCase{"In, dark first, Cancel", {1, 0, 0, 0}, {true, false, true, false}, {}, IDCANCEL, {1, 0, 0, 0}},
        DialogCase{"clicks, then Cancel",
                   {0, 1, 0, 0}, {false, true, false, true}, {IDC_USE_IN_LUMA, IDC_BLACK_TO_WHITE}, IDCANCEL,
                   {0, 1, 0, 0}},
        DialogCase{"clicks, then OK",
                   {0, 1, 0xAA, 0xBB}, {false, true, false, true}, {IDC_USE_IN_LUMA, IDC_BLACK_TO_WHITE}, IDOK,
                   {1, 0, 0xAA, 0xBB}},
        DialogCase{"other clicks, then OK",
                   {1, 0, 0, 0}, {true, false, true, false}, {IDC_USE_OUT_LUMA, IDC_WHITE_TO_BLACK}, IDOK,
                   {0, 1, 0, 0}},
        // Bytes of 0x80 and above show as set; OK writes exactly 0 or 1.
        DialogCase{"high bytes, OK", {0x80, 0xFF, 0, 0}, {true, false, false, true}, {}, IDOK, {1, 1, 0, 0}},
        DialogCase{"high bytes, clicks, Cancel",
                   {0x80, 0xFF, 0, 0}, {true, false, false, true}, {IDC_USE_OUT_LUMA, IDC_BLACK_TO_WHITE}, IDCANCEL,
                   {0x80, 0xFF, 0, 0}},
        DialogCase{"clicks, then the close box",
                   {0, 1, 0, 0}, {false, true, false, true}, {IDC_USE_IN_LUMA}, kCloseBox, {0, 1, 0, 0}},
        // A short block: the missing direction shows as the default and is not written.
        DialogCase{"one byte, OK", {0}, {false, true, false, true}, {IDC_USE_IN_LUMA, IDC_BLACK_TO_WHITE}, IDOK, {1}}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(GlowfadeSetupTest, OnlyTheWholeOkCommandConfirms) {
    // A notification other than a click from the OK button is not OK.
    HGLOBAL settings = MovableCopy({0, 1, 0, 0});
    TransitionRecord record = SetupRecord(settings);
    MessageBoxWatch watch(IDCANCEL, [](HWND dialog) {
        // Makes an accepted OK visible: written back, byte 0 would turn from 0 to 1.
        ClickButton(dialog, IDC_USE_IN_LUMA);
        // The low word names the OK button and the high word carries the notification. A dialog
        // procedure that looked at the low word alone would take this for a click; the watch's
        // Cancel must be what ends the dialog.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_DOUBLECLICKED), 0);
    });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    ASSERT_TRUE(watch.Result().found);
    EXPECT_EQ(MovableBytes(settings), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    GlobalFree(settings);
}

TEST_F(GlowfadeSetupTest, SetupWithoutSettingsCreatesTheDefaultsEvenWhenCancelled) {
    TransitionRecord record = SetupRecord(nullptr);
    Checks shown{};
    MessageBoxWatch watch(IDCANCEL, [&](HWND dialog) { shown = CheckedButtons(dialog); });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    ASSERT_TRUE(watch.Result().found);
    EXPECT_EQ(shown, (Checks{false, true, false, true}));
    // Cancel does not take the new block back; it stays in the record, and the caller has to free
    // it.
    HGLOBAL settings = static_cast<HGLOBAL>(record.call.settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(MovableBytes(settings), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(LockCount(settings), 0u);
    GlobalFree(settings);
}

TEST_F(GlowfadeSetupTest, TheDialogIsOwnedByTheHostWindowAndLaidOutAsItsTemplate) {
    const DialogTemplate layout = ReadDialogTemplate(fixture.plugin().module(), "SETPARAMS");
    ASSERT_TRUE(layout.found);
    HGLOBAL settings = MovableCopy({0, 1, 0, 0});
    TransitionRecord record = SetupRecord(settings);
    std::vector<LiveControl> controls;
    std::vector<RECT> expected;
    RECT client{}, dialogSize{};
    MessageBoxWatch watch(IDCANCEL, [&](HWND dialog) {
        controls = DialogControls(dialog);
        // Converted while the dialog is open: the size of a dialog unit depends on that window's
        // font, so the window is needed.
        for (const DialogItemTemplate& item : layout.items)
            expected.push_back(DialogUnitsToPixels(dialog, item.x, item.y, item.cx, item.cy));
        GetClientRect(dialog, &client);
        dialogSize = DialogUnitsToPixels(dialog, 0, 0, layout.cx, layout.cy);
    });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    const SeenBox seen = watch.Result();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, owner.handle());
    // Both rectangles start at 0, so right and bottom are width and height. The template's size is
    // that of the client area, without caption and frame.
    EXPECT_EQ(client.right, dialogSize.right);
    EXPECT_EQ(client.bottom, dialogSize.bottom);
    // Ends the test on a mismatch, since the loop indexes controls, items and expected together.
    ASSERT_EQ(controls.size(), layout.items.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + layout.items[i].text + "\"");
        EXPECT_EQ(controls[i].id, layout.items[i].id);
        // Windows matches window class names without regard to case.
        EXPECT_STRCASEEQ(controls[i].className.c_str(), layout.items[i].className.c_str());
        EXPECT_EQ(controls[i].text, layout.items[i].text);
        // Groups as the template gives them. (Tab stops move: a radio button
        // takes one while it is checked.)
        EXPECT_EQ(static_cast<std::uint32_t>(controls[i].style) & WS_GROUP, layout.items[i].style & WS_GROUP);
        EXPECT_EQ(controls[i].rect.left, expected[i].left);
        EXPECT_EQ(controls[i].rect.top, expected[i].top);
        EXPECT_EQ(controls[i].rect.right, expected[i].right);
        EXPECT_EQ(controls[i].rect.bottom, expected[i].bottom);
    }
    GlobalFree(settings);
}

TEST_F(GlowfadeSetupTest, SavesAPictureOfTheOpenDialog) {
    HGLOBAL settings = MovableCopy({0, 1, 0, 0});
    TransitionRecord record = SetupRecord(settings);
    const std::string path = std::string(SCREENSHOT_DIR) + "/glowfade_setup.png";
    bool saved = false;
    std::string error;
    MessageBoxWatch watch(IDCANCEL, [&](HWND dialog) {
        // The result is not checked: the directory may be there already, and a path that cannot be
        // written shows up in saved.
        CreateDirectoryA(SCREENSHOT_DIR, nullptr);
        saved = SaveWindowPicture(dialog, path, error);
    });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    ASSERT_TRUE(watch.Result().found);
    EXPECT_TRUE(saved) << error;
    std::printf("the open dialog: %s\n", path.c_str());
    GlobalFree(settings);
}

struct ItemLayout {
    int id;
    const char* text;
    short x, y, cx, cy;
    std::uint32_t style;  // besides WS_CHILD and WS_VISIBLE
};

TEST(GlowfadeTemplateTest, TheDialogResourceHasTheGivenLayout) {
    // Reads just the resource and opens no window, so this test needs no display and is not built
    // on GlowfadeSetupTest.
    PluginFixture fixture("glowfade.tra");
    ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
    const DialogTemplate dialog = ReadDialogTemplate(fixture.plugin().module(), "SETPARAMS");
    ASSERT_TRUE(dialog.found);
    EXPECT_EQ(dialog.caption, kCaption);
    const std::uint32_t style = DS_MODALFRAME | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    EXPECT_EQ(dialog.style, style) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 186);
    EXPECT_EQ(dialog.cy, 92);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.windowClass, "");
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    EXPECT_EQ(dialog.pointSize, 8);

    // The order counts, as items are compared by index. WS_GROUP starts a group that runs to the
    // next control with that style: the In button begins one with Out, and Black to White begins
    // the next with White to Black. Checking a button in one pair therefore leaves the other pair
    // alone. The direction pair comes last here although it stands higher in the dialog, at y 13
    // against 55.
    const ItemLayout expected[] = {
        {IDOK, "OK", 129, 6, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, "Cancel", 129, 23, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_USE_IN_LUMA, "Use In channel's Luminance", 10, 55, 106, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {IDC_USE_OUT_LUMA, "Use Out channel's Luminance", 10, 68, 108, 10, BS_AUTORADIOBUTTON},
        {IDC_BLACK_TO_WHITE, "Fade from Black to White", 10, 13, 100, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {IDC_WHITE_TO_BLACK, "Fade from White to Black", 10, 26, 100, 10, BS_AUTORADIOBUTTON},
    };
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        const ItemLayout& want = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + want.text + "\"");
        EXPECT_EQ(item.id, want.id);
        EXPECT_EQ(item.className, "Button");
        EXPECT_EQ(item.text, want.text);
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
        // An exact match: a style bit beyond those listed fails too.
        EXPECT_EQ(item.style, WS_CHILD | WS_VISIBLE | want.style) << std::hex << item.style;
        EXPECT_EQ(item.exStyle, 0u);
    }
}

// GlobalAlloc that always fails, for the plug-in's import table.
HGLOBAL WINAPI FailingGlobalAlloc(UINT, SIZE_T) { return nullptr; }

TEST_F(GlowfadeSetupTest, NoMemoryShowsTheWarningAndReturnsOne) {
    // Replaces the import in the plug-in's module, so GlobalAlloc called by the test itself still
    // works.
    ImportPatch patch(fixture.plugin().module(), "KERNEL32.dll", "GlobalAlloc",
                      reinterpret_cast<void*>(&FailingGlobalAlloc));
    ASSERT_TRUE(patch.ok());
    // Both messages create missing settings, so both have to meet the failure.
    for (const std::int32_t message : {TR_SETUP, TR_RENDER}) {
        SCOPED_TRACE(message);
        // Twelve pixels, for 3 rows of 4 columns. The two images differ and the time is at the
        // end, so a render that went ahead would show in the In pixels.
        std::vector<Pixel32> in(12, 0x11223344u), out(12, 0xFFFFFFFFu);
        TransitionRecord record = SetupRecord(nullptr);
        record.call.inImage = in.data();
        record.call.outImage = out.data();
        record.call.rows = 3;
        record.call.columns = 4;
        record.call.position = 10;
        record.call.duration = 10;
        EXPECT_EQ(CallExpectingWarning(fixture, message, record, "Not enough RAM to Complete operation.",
                                       "Matte Plug-in", owner.handle()),
                  1);
        EXPECT_EQ(record.call.settings, nullptr);
        // TRF_RENDERED stays off, so the frame does not count as drawn.
        EXPECT_EQ(record.call.flags, 0u);
        EXPECT_EQ(in, std::vector<Pixel32>(12, 0x11223344u));
    }
}

// DialogBoxParamA returns -1 when the dialog cannot be created.
INT_PTR WINAPI FailingDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }

TEST_F(GlowfadeSetupTest, ADialogThatCannotOpenLeavesTheBlock) {
    ImportPatch patch(fixture.plugin().module(), "USER32.dll", "DialogBoxParamA",
                      reinterpret_cast<void*>(&FailingDialogBox));
    ASSERT_TRUE(patch.ok());
    // A confirmed dialog would turn 0x80 into 1, so this byte shows whether the -1 was taken for
    // an OK.
    HGLOBAL settings = MovableCopy({0x80, 0, 9, 9});
    TransitionRecord record = SetupRecord(settings);
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_EQ(MovableBytes(settings), (std::vector<std::uint8_t>{0x80, 0, 9, 9}));
    EXPECT_EQ(LockCount(settings), 0u);
    GlobalFree(settings);
}

TEST_F(GlowfadeSetupTest, ABlockThatCannotBeLockedOpensNoDialog) {
    // A movable block of no bytes, for which GlobalLock gives NULL.
    HGLOBAL settings = MovableCopy({});
    TransitionRecord record = SetupRecord(settings);
    MessageBoxWatch watch(IDCANCEL, {}, 500);
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_FALSE(watch.Result().found);
    EXPECT_EQ(record.call.settings, settings);
    GlobalFree(settings);
}

}  // namespace
