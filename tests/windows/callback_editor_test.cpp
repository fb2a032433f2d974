// Our callback library's stand-in key-frame editor, called as a plug-in calls it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host_callbacks.h"
#include "import_patch.h"
#include "keyframe_block.h"
#include "movable_block.h"
#include "plugin_host.h"

namespace {

// Fetches the editor through the library's exported lookup, opens it on small parameter tables and
// compares the settings block it writes, byte for byte, with one built by WriteKeyframeBlock. The
// fixture keeps the block's handle between calls, so a second Open in the same test replaces the
// first block. Key lists and replaced functions stay in force until defaults are restored, which
// happens before and after each test. The list below records the handles that the library frees
// while its GlobalFree import is patched.
std::vector<HGLOBAL> freed;
// The patch is applied to callback.dll's imports, so the GlobalFree call in here, made from the
// test program, reaches the real function and not this one again.
HGLOBAL WINAPI WatchGlobalFree(HGLOBAL block) {
    freed.push_back(block);
    return GlobalFree(block);
}

// The tables of a plug-in with these parameters, in six slots.
struct Tables {
    std::int32_t minimums[6] = {}, maximums[6] = {}, startValues[6] = {}, endValues[6] = {}, flagWords[6] = {};
    const char* names[6] = {"", "", "", "", "", ""};
};

class CallbackEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(callbacks.ok());
        callbacks.RestoreDefaults();
        // GetModuleHandleA finds a module that is already loaded and adds no reference, so this
        // relies on the callbacks member having loaded the DLL, and nothing has to be released.
        module = GetModuleHandleA((ProgramDirectory() + "callback.dll").c_str());
        ASSERT_NE(module, nullptr);
        lookup = reinterpret_cast<GetCallBackProcAddressFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "GetCallBackProcAddress")));
        ASSERT_NE(lookup, nullptr);
    }
    void TearDown() override {
        callbacks.RestoreDefaults();
        if (settings != nullptr) GlobalFree(settings);
    }

    // Looked up afresh on each call, never cached, so that a test sees the effect of Set and
    // ClearAll at once.
    SetParamsDialogFn Editor() const { return reinterpret_cast<SetParamsDialogFn>(lookup("SetParamsDialog")); }

    // Gives -1 when the lookup has no editor, which keeps that case apart from the editor's own 0
    // for a refusal and 1 for success.
    std::int32_t Open(std::int32_t count, const Tables& t) {
        const SetParamsDialogFn editor = Editor();
        if (editor == nullptr) return -1;
        return editor(count, t.minimums, t.maximums, t.startValues, t.endValues, t.names, t.flagWords, "credit",
                      "title", &settings);
    }

    CallbackLibrary callbacks{ProgramDirectory()};
    HMODULE module = nullptr;
    GetCallBackProcAddressFn lookup = nullptr;
    void* settings = nullptr;
};

// Start and end values differ in each slot, so swapped slots or tables would show: slot 0 runs
// from 0 to -7, slot 3 from 3 to 23. Bit 0x200 asks for float keys.
Tables IrisLike() {
    Tables t;
    const char* names[6] = {"Centre X", "Centre Y", "Radius", "Edge", "Aspect", "Angle"};
    for (int i = 0; i < 6; ++i) {
        t.names[i] = names[i];
        t.maximums[i] = 100;
        t.startValues[i] = i;
        t.endValues[i] = 10 * i - 7;
        t.flagWords[i] = 0x200;
    }
    return t;
}

// The flag word stays 0, so the one parameter is written with integer keys, by default 0 at time 0
// and 255 at time 1000.
Tables ScatterLike() {
    Tables t;
    t.names[0] = "Threshold";
    t.maximums[0] = 255;
    t.endValues[0] = 255;
    return t;
}

TEST_F(CallbackEditorTest, WritesTheStartAndEndOfEveryParameterInItsForm) {
    ASSERT_EQ(Open(6, IrisLike()), 1);
    ASSERT_NE(settings, nullptr);
    std::vector<WrittenParameter> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back({FloatKey(0, static_cast<float>(i)), FloatKey(1000, static_cast<float>(10 * i - 7))});
    EXPECT_EQ(MovableBytes(static_cast<HGLOBAL>(settings)), WriteKeyframeBlock(expected));
    // The editor must have undone its own locks before returning the handle.
    EXPECT_EQ(LockCount(static_cast<HGLOBAL>(settings)), 0u);
    // A movable block: its handle is not its address.
    void* data = GlobalLock(static_cast<HGLOBAL>(settings));
    EXPECT_NE(data, settings);
    GlobalUnlock(static_cast<HGLOBAL>(settings));

    // Only paramCount parameters, integers where bit 0x200 is clear.
    Tables mixed = IrisLike();
    // All nine bits below 0x200 are set, which shows that none of them selects the float form.
    // Slot 1 then gives the integers 1 and 3.
    mixed.flagWords[1] = 0x1FF;
    ASSERT_EQ(Open(2, mixed), 1);
    EXPECT_EQ(MovableBytes(static_cast<HGLOBAL>(settings)),
              WriteKeyframeBlock({{FloatKey(0, 0.0f), FloatKey(1000, -7.0f)},
                                  {IntegerKey(0, 1), IntegerKey(1000, 3)}}));
}

TEST_F(CallbackEditorTest, KeyListsReplaceTheDefaultsByName) {
    callbacks.SetEditorKeys("Radius", {{0, 0.0}, {500, 30.25}, {1000, 50.0}});
    callbacks.SetEditorKeys("Threshold", {{0, 12.9}, {300, -3.7}, {700, 1e12}, {1000, -1e12}});
    ASSERT_EQ(Open(6, IrisLike()), 1);
    const std::vector<std::uint8_t> iris = MovableBytes(static_cast<HGLOBAL>(settings));
    std::vector<WrittenParameter> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back({FloatKey(0, static_cast<float>(i)), FloatKey(1000, static_cast<float>(10 * i - 7))});
    // The list replaces both default keys of slot 2, so the default end value 13 is gone and time
    // 1000 holds 50.
    expected[2] = {FloatKey(0, 0.0f), FloatKey(500, 30.25f), FloatKey(1000, 50.0f)};
    EXPECT_EQ(iris, WriteKeyframeBlock(expected));

    // Integer values truncate toward zero and are held to the int32 range.
    ASSERT_EQ(Open(1, ScatterLike()), 1);
    // 12.9 becomes 12, -3.7 becomes -3, and the two values of 1e12 size stop at the int32 limits.
    // The lowest is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(MovableBytes(static_cast<HGLOBAL>(settings)),
              WriteKeyframeBlock({{IntegerKey(0, 12), IntegerKey(300, -3), IntegerKey(700, 2147483647),
                                   IntegerKey(1000, -2147483647 - 1)}}));

    // An empty list gives the defaults back; so does restoring the library.
    callbacks.SetEditorKeys("Threshold", {});
    ASSERT_EQ(Open(1, ScatterLike()), 1);
    EXPECT_EQ(MovableBytes(static_cast<HGLOBAL>(settings)),
              WriteKeyframeBlock({{IntegerKey(0, 0), IntegerKey(1000, 255)}}));
    callbacks.RestoreDefaults();
    ASSERT_EQ(Open(6, IrisLike()), 1);
    EXPECT_NE(MovableBytes(static_cast<HGLOBAL>(settings)), iris);
}

TEST_F(CallbackEditorTest, ReplacingABlockFreesTheOldOne) {
    ImportPatch patch(module, "KERNEL32.dll", "GlobalFree", reinterpret_cast<void*>(&WatchGlobalFree));
    ASSERT_TRUE(patch.ok());
    // The list outlives a single test, so it is emptied before counting.
    freed.clear();
    ASSERT_EQ(Open(1, ScatterLike()), 1);
    EXPECT_TRUE(freed.empty());
    void* first = settings;
    ASSERT_EQ(Open(1, ScatterLike()), 1);
    // Exactly one free is allowed, that of the old block. The handle in first is compared as a
    // value and must not be used as memory any more.
    EXPECT_EQ(freed, std::vector<HGLOBAL>{static_cast<HGLOBAL>(first)});
    EXPECT_NE(settings, nullptr);
}

TEST_F(CallbackEditorTest, RefusesCallsItCannotAnswer) {
    const Tables t = ScatterLike();
    const SetParamsDialogFn editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor(1, t.minimums, t.maximums, t.startValues, t.endValues, t.names, t.flagWords, "", "", nullptr),
              0);
    EXPECT_EQ(Open(-1, t), 0);
    EXPECT_EQ(editor(1, t.minimums, t.maximums, nullptr, t.endValues, t.names, t.flagWords, "", "", &settings), 0);
    // None of the refused calls may have left a block behind.
    EXPECT_EQ(settings, nullptr);
    // No parameters: a block of its header and a count of 0.
    ASSERT_EQ(Open(0, t), 1);
    EXPECT_EQ(MovableBytes(static_cast<HGLOBAL>(settings)), WriteKeyframeBlock({}));
}

// Returns a value the stock editor does not give in these tests and leaves the settings pointer
// alone, so a call that reached it can be recognised.
std::int32_t __stdcall OtherEditor(std::int32_t, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                                   const std::int32_t*, const char* const*, const std::int32_t*, const char*,
                                   const char*, void**) {
    return 77;
}

TEST_F(CallbackEditorTest, TheDriverCanRemoveOrReplaceIt) {
    ASSERT_NE(Editor(), nullptr);
    callbacks.ClearAll();
    EXPECT_EQ(Editor(), nullptr);
    callbacks.RestoreDefaults();
    ASSERT_NE(Editor(), nullptr);
    callbacks.Set("SetParamsDialog", CallbackAddress(&OtherEditor));
    EXPECT_EQ(Open(1, ScatterLike()), 77);
    EXPECT_EQ(settings, nullptr);
    // Setting a null address removes the entry, so the lookup gives null as it does after
    // ClearAll.
    callbacks.Set("SetParamsDialog", nullptr);
    EXPECT_EQ(Editor(), nullptr);
}

}  // namespace
