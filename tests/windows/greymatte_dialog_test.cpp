// The matte's setup dialog through ENTRYPOINT, driven on the screen of a
// virtual display: its template, its start from the settings block, OK with
// the images check, Cancel, and Browse with the common file-open dialog.

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_probe.h"
#include "dialog_template.h"
#include "greymatte_resource.h"
#include "greymatte_test_files.h"
#include "import_patch.h"
#include "kvfile_api.h"
#include "message_box_watch.h"
#include "movable_block.h"
#include "plugin_fixture.h"

namespace {

// Drives the matte's setup dialog while it is open and checks the settings block afterwards. A
// test makes a block with Settings and passes it to RunSetup with a function that reads or changes
// the controls; RunSetup sends TR_SETUP, and the watch ends the dialog with the chosen button.
// Blocks are collected in one list and freed in TearDown. Where a real file dialog or media
// library would be in the way, the plug-in's imports are replaced by functions that record their
// arguments in globals, so those are reset before use.
class GreymatteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        // The name is simply appended, so hostDir has to end in a separator. Settings that the
        // plug-in creates itself name this file.
        gradient = fixture.hostDir() + "blk2whte.bmp";
    }
    void TearDown() override {
        // Also runs after a failed ASSERT, which is why tests put their blocks in this list
        // instead of freeing them at their end.
        for (HGLOBAL block : blocks) GlobalFree(block);
    }

    HGLOBAL Settings(int feathered, int direction, const std::string& path) {
        blocks.push_back(NewMatteSettings(feathered, direction, path));
        return blocks.back();
    }

    static std::vector<std::uint8_t> Bytes(HGLOBAL block) { return MovableBytes(block); }

    // Runs setup; inspect works on the open dialog, then closeButton ends it.
    SeenBox RunSetup(HGLOBAL settings, int closeButton, std::function<void(HWND)> inspect) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.settings = settings;
        // Has to exist before the call below, which comes back only when the dialog has been
        // closed.
        MessageBoxWatch watch(closeButton, std::move(inspect));
        EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
        EXPECT_EQ(record.call.settings, settings);
        return watch.Result();
    }

    PluginFixture fixture{"greymatte.tra"};
    std::string gradient;
    std::vector<HGLOBAL> blocks;
};

TEST_F(GreymatteDialogTest, TemplateIsTheSettingsDialog) {
    const DialogTemplate dialog = ReadDialogTemplate(fixture.plugin().module(), "SETPARAMS");
    ASSERT_TRUE(dialog.found);
    const DWORD frame = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    // Just these bits are required; further style bits may be set.
    EXPECT_EQ(dialog.style & frame, frame);
    EXPECT_EQ(dialog.caption, "Image Transition");
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 186);
    EXPECT_EQ(dialog.cy, 101);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");

    struct Expected {
        int id;
        const char* windowClass;
        const char* text;
        short x, y, width, height;
        DWORD kind;       // the low style bits that make the kind of control
        DWORD kindMask;
        DWORD required;   // group, tab stop, border, scrolling
        // Apart from WS_VISIBLE, a style bit that is in none of kindMask, required and forbidden
        // goes unchecked.
        DWORD forbidden;
    };
    // Compared by index, so the order counts. Black to White (1002) carries WS_GROUP and White to
    // Black (1003) must not, which makes the two one radio group; Feathered (1004) carries it
    // again and so ends that group. Without it on 1004, the check box would belong to the radio
    // buttons' group.
    const Expected expected[] = {
        {1, "Button", "OK", 129, 6, 50, 14, BS_DEFPUSHBUTTON, 0xF, WS_TABSTOP, WS_GROUP},
        {2, "Button", "Cancel", 129, 23, 50, 14, BS_PUSHBUTTON, 0xF, WS_TABSTOP, WS_GROUP},
        {1002, "Button", "Fade from Black to White", 10, 13, 100, 10, BS_AUTORADIOBUTTON, 0xF, WS_GROUP, WS_TABSTOP},
        {1003, "Button", "Fade from White to Black", 10, 26, 100, 10, BS_AUTORADIOBUTTON, 0xF, 0, WS_GROUP | WS_TABSTOP},
        {1004, "Button", "Feathered", 10, 49, 49, 10, BS_AUTOCHECKBOX, 0xF, WS_GROUP | WS_TABSTOP, 0},
        {1005, "Button", "Browse", 129, 80, 50, 14, BS_PUSHBUTTON, 0xF, WS_TABSTOP, WS_GROUP},
        {-1, "Static", "Greyscale File Name:", 10, 70, 69, 10, SS_LEFT, SS_TYPEMASK, WS_GROUP, WS_TABSTOP},
        {1006, "Edit", "", 10, 81, 115, 12, ES_LEFT, 0x3, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, WS_GROUP},
    };
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + e.text + ")");
        EXPECT_EQ(item.id, e.id);
        // Class names are matched without regard to case (the template may spell "BUTTON").
        EXPECT_EQ(_stricmp(item.className.c_str(), e.windowClass), 0) << item.className;
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.width);
        EXPECT_EQ(item.cy, e.height);
        // The kinds are numbers, not single flags, so the masked value must be equal. ES_LEFT and
        // SS_LEFT are 0: a plain bit test would pass for any control, while the mask 0x3 rejects
        // an edit field with ES_CENTER, which is 1.
        EXPECT_EQ(item.style & e.kindMask, e.kind);
        EXPECT_EQ(item.style & e.required, e.required);
        EXPECT_EQ(item.style & e.forbidden, 0u);
        EXPECT_TRUE(item.style & WS_VISIBLE);
    }
}

struct StartCase {
    int feathered, direction;
    bool featheredChecked, whiteToBlack;
};

class GreymatteDialogStartTest : public GreymatteDialogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GreymatteDialogStartTest, OpensWithTheBlocksValuesAndCancelKeepsThem) {
    const StartCase& c = GetParam();
    HGLOBAL settings = Settings(c.feathered, c.direction, "C:\\mattes\\start.bmp");
    const std::vector<std::uint8_t> before = Bytes(settings);
    bool feathered = false, blackToWhite = false, whiteToBlack = false;
    std::string field;
    const SeenBox box = RunSetup(settings, IDCANCEL, [&](HWND dialog) {
        // Copied out while the dialog is open; its controls are gone once RunSetup returns.
        feathered = IsDlgButtonChecked(dialog, IDC_FEATHERED) == BST_CHECKED;
        blackToWhite = IsDlgButtonChecked(dialog, IDC_BLACK_TO_WHITE) == BST_CHECKED;
        whiteToBlack = IsDlgButtonChecked(dialog, IDC_WHITE_TO_BLACK) == BST_CHECKED;
        field = DialogItemText(dialog, IDC_FILE_NAME);
    });
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.caption, "Image Transition");
    EXPECT_EQ(feathered, c.featheredChecked);
    EXPECT_EQ(whiteToBlack, c.whiteToBlack);
    // With the line above, this shows that exactly one of the two radio buttons is checked.
    EXPECT_EQ(blackToWhite, !c.whiteToBlack);
    EXPECT_EQ(field, "C:\\mattes\\start.bmp");
    EXPECT_EQ(Bytes(settings), before);
}

// 0x80 and 0xFF are negative when read as signed bytes, so a test for values above zero would show
// them as clear. The last case sets just the direction, which catches a mix-up of the two bytes.
INSTANTIATE_TEST_SUITE_P(Values, GreymatteDialogStartTest,
                         ::testing::Values(StartCase{0, 0, false, false}, StartCase{1, 1, true, true},
                                           // Any nonzero byte counts as set, 0x80 and above too.
                                           StartCase{0x80, 0xFF, true, true}, StartCase{0, 0x80, false, true}));

TEST_F(GreymatteDialogTest, SavesAPictureOfTheOpenDialog) {
    const std::string path = std::string(SCREENSHOT_DIR) + "/greymatte_setup.png";
    // Removes the picture of an earlier run, so that the file found below was written by this one.
    DeleteFileA(path.c_str());
    bool saved = false;
    std::string error;
    RunSetup(Settings(1, 0, gradient), IDCANCEL, [&](HWND dialog) {
        CreateDirectoryA(SCREENSHOT_DIR, nullptr);
        saved = SaveWindowPicture(dialog, path, error);
    });
    EXPECT_TRUE(saved) << error;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    std::printf("the open dialog: %s\n", path.c_str());
}

TEST_F(GreymatteDialogTest, OkWithAFileWithoutImagesWarnsAndStaysOpen) {
    HGLOBAL settings = Settings(1, 0, gradient);
    const std::vector<std::uint8_t> before = Bytes(settings);
    const std::string text = TempFilePath("greymatte_no_images.bmp");
    ASSERT_TRUE(WriteTextFile(text, "no picture in here"));
    std::vector<SeenBox> warnings;
    bool stillOpen = false;
    RunSetup(settings, IDCANCEL, [&](HWND dialog) {
        // One path where this test makes no file and one to a file that exists but holds text:
        // both must give the same warning.
        for (const std::string& path : {TempFilePath("greymatte_nowhere.bmp"), text}) {
            SetDlgItemTextA(dialog, IDC_FILE_NAME, path.c_str());
            // The block starts with feathered set. If a refused OK wrote the controls back, byte 0
            // would go from 1 to 0 and the comparison at the end would fail.
            CheckDlgButton(dialog, IDC_FEATHERED, BST_UNCHECKED);
            PressDialogButton(dialog, IDOK);
            HWND box = WaitForOwnedDialog(dialog);
            SeenBox seen;
            // A missing box is recorded too, so the list gets one entry for each path and the
            // failure is reported after the dialog has closed.
            seen.found = box != nullptr;
            if (box != nullptr) {
                seen.caption = WindowTextOf(box);
                seen.text = DialogItemText(box, 0xFFFF);
                seen.owner = GetWindow(box, GW_OWNER);
                PressDialogButton(box, IDOK);
                // Waits up to 5 seconds for the box to go. Without this, the next round could find
                // the old warning and take it for its own.
                for (int waited = 0; waited < 5000 && IsWindow(box); waited += 20) Sleep(20);
            }
            warnings.push_back(seen);
        }
        // Read after both warnings and before the watch sends Cancel, so it shows that neither OK
        // closed the dialog.
        stillOpen = IsWindowVisible(dialog) != FALSE;
    });
    ASSERT_EQ(warnings.size(), 2u);
    for (const SeenBox& warning : warnings) {
        ASSERT_TRUE(warning.found);
        EXPECT_EQ(warning.text, "This file has no images.");
        EXPECT_EQ(warning.caption, "Black to White Transition");
        EXPECT_NE(warning.owner, nullptr);
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Bytes(settings), before) << "Cancel after a refused OK leaves the block";
    DeleteFileA(text.c_str());
}

struct ConfirmCase {
    // The first two cases start with the opposite of what is chosen, and with bytes that are
    // neither 0 nor 1. Starting from 0x80 and 0, clearing Feathered and choosing White to Black
    // must give exactly 0 and 1.
    int startFeathered, startDirection;
    bool feathered, whiteToBlack;
    std::uint8_t expectedFeathered, expectedDirection;
};

class GreymatteDialogConfirmTest : public GreymatteDialogTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(GreymatteDialogConfirmTest, OkWithAnImageWritesZeroOrOneAndThePath) {
    const ConfirmCase& c = GetParam();
    HGLOBAL settings = Settings(c.startFeathered, c.startDirection, "C:\\before.bmp");
    const SeenBox box = RunSetup(settings, IDOK, [&](HWND dialog) {
        // A file with an image is needed here: OK on a file without one brings up the warning and
        // leaves the block as it was.
        SetDlgItemTextA(dialog, IDC_FILE_NAME, gradient.c_str());
        CheckDlgButton(dialog, IDC_FEATHERED, c.feathered ? BST_CHECKED : BST_UNCHECKED);
        // Clears the buttons in the id range from the first to the last and checks the one named,
        // so the two ids have to be neighbours.
        CheckRadioButton(dialog, IDC_BLACK_TO_WHITE, IDC_WHITE_TO_BLACK, c.whiteToBlack ? IDC_WHITE_TO_BLACK : IDC_BLACK_TO_WHITE);
    });
    ASSERT_TRUE(box.found);
    const std::vector<std::uint8_t> bytes = Bytes(settings);
    EXPECT_EQ(bytes[0], c.expectedFeathered);
    EXPECT_EQ(bytes[1], c.expectedDirection);
    // The block holds the feathered byte, the direction byte and then the path with its NUL from
    // byte 2 on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2)), gradient);
    // The path has 300 bytes, from 2 to 301, so these two bytes lie behind it and must stay zero.
    EXPECT_EQ(bytes[302], 0);
    EXPECT_EQ(bytes[303], 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, GreymatteDialogConfirmTest,
                         ::testing::Values(ConfirmCase{0x80, 0, false, true, 0, 1},
                                           ConfirmCase{0, 0xFF, true, false, 1, 0},
                                           ConfirmCase{1, 1, true, true, 1, 1}));

TEST_F(GreymatteDialogTest, SetupWithoutSettingsCreatesTheDefaultsEvenWhenCancelled) {
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    std::string field;
    MessageBoxWatch watch(IDCANCEL, [&](HWND dialog) { field = DialogItemText(dialog, IDC_FILE_NAME); });
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    ASSERT_TRUE(watch.Result().found);
    ASSERT_NE(record.call.settings, nullptr);
    // The plug-in made this block, but the caller owns it; the list has it freed in TearDown.
    blocks.push_back(static_cast<HGLOBAL>(record.call.settings));
    const std::vector<std::uint8_t> bytes = Bytes(static_cast<HGLOBAL>(record.call.settings));
    // The defaults are feathered on, black to white, and the gradient file in the host's
    // directory.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(field, gradient);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2)), gradient);
}

TEST_F(GreymatteDialogTest, BlockTooSmallForTheSettingsOpensNoDialog) {
    // Unlike an empty block, this one can be locked, so the plug-in has to look at its size to
    // find out that it does not fit.
    HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    blocks.push_back(tiny);
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    record.call.settings = tiny;
    MessageBoxWatch watch(IDCANCEL, {}, 1500);
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_FALSE(watch.Result().found) << "editing it would write past its end";
    EXPECT_EQ(record.call.settings, tiny);
}

// The common file-open dialog replaced: what it was given, and what it answers.
struct BrowseSeen {
    int calls = 0;
    DWORD structSize = 0, flags = 0, maxFile = 0, maxFileTitle = 0, filterIndex = 0;
    HWND owner = nullptr;
    std::string title, file, initialDirectory, fileTitle;
    std::vector<char> filter;
};
// Globals, because the replaced function has the fixed signature of the Windows call and no
// argument through which a test could pass its own data.
BrowseSeen browseSeen;
const char* browseAnswer = nullptr;  // NULL: the user cancels

BOOL WINAPI FakeGetOpenFileName(OPENFILENAMEA* browse) {
    BrowseSeen& seen = browseSeen;
    ++seen.calls;
    seen.structSize = browse->lStructSize;
    seen.flags = browse->Flags;
    seen.maxFile = browse->nMaxFile;
    seen.maxFileTitle = browse->nMaxFileTitle;
    seen.filterIndex = browse->nFilterIndex;
    seen.owner = browse->hwndOwner;
    seen.title = browse->lpstrTitle ? browse->lpstrTitle : "";
    seen.file = browse->lpstrFile ? browse->lpstrFile : "";
    // A marker of its own for NULL, so that a missing buffer is not mistaken for an empty one.
    seen.fileTitle = browse->lpstrFileTitle ? browse->lpstrFileTitle : "(none)";
    seen.initialDirectory = browse->lpstrInitialDir ? browse->lpstrInitialDir : "";
    seen.filter.clear();
    // The filter is a list of strings with an extra NUL at its end, so a single NUL does not stop
    // the copy. Both closing NULs are kept: "a", NUL, "b", NUL, NUL comes out as 5 characters. The
    // limit of 300 ends the loop when no double NUL turns up.
    for (const char* p = browse->lpstrFilter; p != nullptr && seen.filter.size() < 300; ++p) {
        seen.filter.push_back(*p);
        if (p[0] == '\0' && p[1] == '\0') {
            seen.filter.push_back('\0');
            break;
        }
    }
    if (browseAnswer == nullptr) return FALSE;
    // The answer has to fit the caller's buffer of nMaxFile bytes, NUL included; nothing here cuts
    // it.
    std::strcpy(browse->lpstrFile, browseAnswer);
    return TRUE;
}

class GreymatteBrowseTest : public GreymatteDialogTest {
protected:
    void SetUp() override {
        GreymatteDialogTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before the plug-in's module is used.
        if (IsSkipped()) return;
        patch = std::make_unique<ImportPatch>(fixture.plugin().module(), "comdlg32.dll", "GetOpenFileNameA",
                                              reinterpret_cast<void*>(&FakeGetOpenFileName));
        ASSERT_TRUE(patch->ok());
        // The record is global and would otherwise still hold the previous test's call.
        browseSeen = BrowseSeen();
    }

    // Presses Browse with the field holding start; gives the field's text after it.
    std::string Browse(HGLOBAL settings, const std::string& start) {
        std::string field;
        HWND dialogSeen = nullptr;
        RunSetup(settings, IDCANCEL, [&](HWND dialog) {
            dialogSeen = dialog;
            SetDlgItemTextA(dialog, IDC_FILE_NAME, start.c_str());
            PressDialogButton(dialog, IDC_BROWSE);
            for (int waited = 0; waited < 5000 && browseSeen.calls == 0; waited += 20) Sleep(20);
            // The call count goes up at the start of the replaced function, before the answer is
            // copied and the plug-in puts it in the field. This pause gives those steps time to
            // finish.
            Sleep(100);
            field = DialogItemText(dialog, IDC_FILE_NAME);
        });
        // The browser must belong to the setup dialog itself, not to the host's window.
        EXPECT_EQ(browseSeen.owner, dialogSeen);
        return field;
    }

    std::unique_ptr<ImportPatch> patch;
};

TEST_F(GreymatteBrowseTest, StartsOnTheFieldAndTakesTheChosenPath) {
    HGLOBAL settings = Settings(1, 0, gradient);
    const std::vector<std::uint8_t> before = Bytes(settings);
    browseAnswer = "C:\\mattes\\chosen.png";
    EXPECT_EQ(Browse(settings, "C:\\mattes\\old.bmp"), "C:\\mattes\\chosen.png");
    // Back to the cancelling answer, as the global outlives this test.
    browseAnswer = nullptr;
    ASSERT_EQ(browseSeen.calls, 1);
    EXPECT_EQ(browseSeen.structSize, 76u);
    EXPECT_EQ(browseSeen.flags, 0x804u);
    EXPECT_EQ(browseSeen.title, "Select a Transition Image");
    EXPECT_EQ(browseSeen.file, "C:\\mattes\\old.bmp");
    EXPECT_EQ(browseSeen.initialDirectory, "C:\\mattes\\old.bmp");
    EXPECT_EQ(browseSeen.fileTitle, "");
    EXPECT_EQ(browseSeen.maxFile, 256u);
    EXPECT_EQ(browseSeen.maxFileTitle, 256u);
    EXPECT_EQ(browseSeen.filterIndex, 1u);
    // The filter is the media library's own.
    char filter[kMediaFilterBytes] = {};
    FILE_MakeFilesFilter(1, filter);
    std::size_t length = 0;
    while (length + 1 < sizeof filter && !(filter[length] == '\0' && filter[length + 1] == '\0')) ++length;
    // The search stops at the first of the two closing NULs, so 2 more characters take in both,
    // just as FakeGetOpenFileName copies them.
    EXPECT_EQ(browseSeen.filter, std::vector<char>(filter, filter + length + 2));
    EXPECT_EQ(Bytes(settings), before) << "the block changes only at OK";
}

TEST_F(GreymatteBrowseTest, CancelledBrowseKeepsTheField) {
    browseAnswer = nullptr;
    EXPECT_EQ(Browse(Settings(1, 0, gradient), "C:\\mattes\\kept.bmp"), "C:\\mattes\\kept.bmp");
    EXPECT_EQ(browseSeen.calls, 1);
}

TEST_F(GreymatteBrowseTest, FieldTooLongForTheBrowserStartsItEmpty) {
    // 3 + 270 + 9 = 282 characters: too long for the browser's 256 bytes, yet within the 299 that
    // the settings can hold.
    const std::string longPath = "C:\\" + std::string(270, 'd') + "\\wipe.bmp";
    browseAnswer = nullptr;
    EXPECT_EQ(Browse(Settings(1, 0, gradient), longPath), longPath) << "the field keeps its text";
    EXPECT_EQ(browseSeen.file, "");
    EXPECT_EQ(browseSeen.initialDirectory, "");
}

// A media library that takes every file for an image, and notes what it was asked to open.
std::vector<std::string> openedPaths;
bool tagsRight = true;
std::int32_t __stdcall OpenAnything(std::uint32_t* a, std::uint32_t* b, const char* path, const char*) {
    const std::size_t length = std::strlen(path);
    std::uint32_t tag;
    // The caller puts a 4-byte tag behind the path's NUL. It is copied with memcpy because that
    // address need not be aligned for a 32-bit read.
    std::memcpy(&tag, path + length + 1, 4);
    tagsRight = tagsRight && tag == MediaNameTag(path, length);
    openedPaths.emplace_back(path);
    *a = *b = 1;
    return 1;
}
std::int32_t __stdcall HasVideo(std::uint32_t, std::uint32_t) { return 1; }
std::int32_t __stdcall CloseAnything(std::uint32_t, std::uint32_t) { return 1; }

TEST_F(GreymatteDialogTest, FieldTextIsCutTo299Characters) {
    HMODULE plugin = fixture.plugin().module();
    // With these three replaced, OK accepts the long paths although no such files exist.
    ImportPatch open(plugin, "kvfile.dll", "FILE_OpenFileForRead", reinterpret_cast<void*>(&OpenAnything));
    ImportPatch video(plugin, "kvfile.dll", "FILE_DoesHaveVideo", reinterpret_cast<void*>(&HasVideo));
    ImportPatch close(plugin, "kvfile.dll", "FILE_CloseMediaFile", reinterpret_cast<void*>(&CloseAnything));
    ASSERT_TRUE(open.ok() && video.ok() && close.ok());
    openedPaths.clear();
    tagsRight = true;

    const std::string path = "C:\\" + std::string(290, 'd') + "\\w.bmp";  // 299 characters
    ASSERT_EQ(path.size(), 299u);
    HGLOBAL settings = Settings(1, 0, gradient);
    // The second text has 302 characters. The block is reused, so in that round its bytes would
    // look right even if nothing had been written; openedPaths shows that the cut path was opened
    // again.
    for (const std::string& field : {path, path + "xyz"}) {  // accepted whole; cut to the same 299
        RunSetup(settings, IDOK, [&](HWND dialog) { SetDlgItemTextA(dialog, IDC_FILE_NAME, field.c_str()); });
        const std::vector<std::uint8_t> bytes = Bytes(settings);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2)), path);
        // Byte 301, the last of the path's 300 bytes, has to hold the NUL.
        EXPECT_EQ(bytes[2 + 299], 0);
    }
    EXPECT_EQ(openedPaths, std::vector<std::string>({path, path}));
    EXPECT_TRUE(tagsRight) << "the tag behind the NUL fits in the dialog's buffer";
}

}  // namespace
