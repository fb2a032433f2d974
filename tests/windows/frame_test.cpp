// The frame through ENTRYPOINT of a real plug-in: describe, the release of what
// describe hands over, reset and the codes outside the table.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "import_patch.h"
#include "plugin_fixture.h"

namespace {

// Sends message codes to a loaded plug-in through fixture.Call and checks two things: the record
// that comes back and the order in which memory is given back. Records start out filled with one
// byte value, so a stray write shows up in a comparison. Three of the plug-in's imports are
// swapped for watchers that log into the shared releases list and then call the real functions.
// Describe leaves blocks pending until the following call, so the list is cleared between the two
// to see just the second one's releases.
constexpr std::uint8_t kUntouched = 0xCD;

TransitionRecord FilledRecord() {
    TransitionRecord record;
    // Fills padding too, so whole records can be compared with memcmp.
    std::memset(&record, kUntouched, sizeof record);
    return record;
}

// The order in which the plug-in gives memory and resources back.
struct ReleaseEvent {
    char kind;  // 'r' FreeResource, 'u' GlobalUnlock, 'f' GlobalFree
    void* handle;
    bool operator==(const ReleaseEvent& o) const { return kind == o.kind && handle == o.handle; }
};
std::vector<ReleaseEvent> releases;
// Set in SetUp from the test program's own imports. The patches are made on the plug-in's module,
// so calls through these pointers do not come back into the watchers.
decltype(&FreeResource) realFreeResource;
decltype(&GlobalUnlock) realGlobalUnlock;
decltype(&GlobalFree) realGlobalFree;

// Logged before the real call, while the handle still names a live block.
BOOL WINAPI WatchFreeResource(HGLOBAL h) { releases.push_back({'r', h}); return realFreeResource(h); }
BOOL WINAPI WatchGlobalUnlock(HGLOBAL h) { releases.push_back({'u', h}); return realGlobalUnlock(h); }
HGLOBAL WINAPI WatchGlobalFree(HGLOBAL h) { releases.push_back({'f', h}); return realGlobalFree(h); }

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        HMODULE module = fixture.plugin().module();
        freeResource = std::make_unique<ImportPatch>(module, "KERNEL32.dll", "FreeResource",
                                                     reinterpret_cast<void*>(&WatchFreeResource));
        unlock = std::make_unique<ImportPatch>(module, "KERNEL32.dll", "GlobalUnlock",
                                               reinterpret_cast<void*>(&WatchGlobalUnlock));
        free = std::make_unique<ImportPatch>(module, "KERNEL32.dll", "GlobalFree",
                                             reinterpret_cast<void*>(&WatchGlobalFree));
        ASSERT_TRUE(freeResource->ok() && unlock->ok() && free->ok());
        // Must be set before the release call below: the patches are already in place, and a
        // watcher that runs calls through these pointers.
        realFreeResource = &FreeResource;
        realGlobalUnlock = &GlobalUnlock;
        realGlobalFree = &GlobalFree;
        releases.clear();
        // Start from a library with nothing pending.
        TransitionRecord record = FilledRecord();
        fixture.Call(TR_RELEASE, record);
        // The call above may have freed blocks left from an earlier describe; those events belong
        // to no test.
        releases.clear();
    }

    // The release that must follow a describe that returned these blocks.
    static std::vector<ReleaseEvent> ExpectedRelease(const TransitionDescribeView& view, HGLOBAL resource) {
        // GlobalHandle needs live blocks, so this list has to be built before the call that frees
        // them. The icon resource goes first, then each block is unlocked and freed in turn.
        HGLOBAL name = GlobalHandle(view.name), description = GlobalHandle(view.description),
                icon = GlobalHandle(view.icons[0]);
        return {{'r', resource}, {'u', name}, {'f', name}, {'u', description},
                {'f', description}, {'u', icon}, {'f', icon}};
    }

    HGLOBAL IconResource() const {
        HMODULE module = fixture.plugin().module();
        return LoadResource(module, FindResourceA(module, "_1PICON1", MAKEINTRESOURCEA(2)));
    }

    // Declared before the patches: members are destroyed in reverse order, so the patches go while
    // the fixture still exists.
    PluginFixture fixture{"mixfade.tra"};
    std::unique_ptr<ImportPatch> freeResource, unlock, free;
};

TEST_F(FrameTest, DescribeFillsEveryFieldOfTheDescribeView) {
    TransitionRecord record = FilledRecord();
    ASSERT_EQ(fixture.Call(TR_DESCRIBE, record), 0);
    const TransitionDescribeView& view = record.describe;
    EXPECT_EQ(view.infoVersion, 2u);
    EXPECT_EQ(view.infoKind, 2u);
    EXPECT_STREQ(view.name, "Cross Fade");
    EXPECT_STREQ(view.description, "This transition will do a smooth fade from one image to the next.");
    EXPECT_EQ(view.infoA, 1u);
    EXPECT_EQ(view.infoB, 0u);
    EXPECT_EQ(view.infoC, 2u);
    EXPECT_EQ(view.iconCount, 1u);
    // The blocks are movable memory of the sizes the host expects, handed over locked.
    EXPECT_EQ(GlobalSize(GlobalHandle(view.name)), kNameBlockBytes);
    EXPECT_EQ(GlobalSize(GlobalHandle(view.description)), kDescriptionBlockBytes);
    EXPECT_EQ(GlobalSize(GlobalHandle(view.icons[0])), kIconPixelBytes);

    const std::vector<std::uint8_t> expected = IconPixelsFromSource("mixfade");
    // Checked first, as the memcmp below reads kIconPixelBytes from this vector.
    ASSERT_EQ(expected.size(), kIconPixelBytes);
    ASSERT_NE(view.icons[0], nullptr);
    EXPECT_EQ(std::memcmp(view.icons[0], expected.data(), kIconPixelBytes), 0);
    for (int slot = 1; slot < kIconSlots; ++slot) EXPECT_EQ(view.icons[slot], nullptr) << "icons[" << slot << "]";

    // Nothing past the describe view is written.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    for (std::size_t i = sizeof(TransitionDescribeView); i < sizeof record; ++i)
        ASSERT_EQ(bytes[i], kUntouched) << "byte " << i;
    EXPECT_TRUE(releases.empty());
}

TEST_F(FrameTest, TheNextCallOfAnyMessageReleasesWhatDescribeHandedOver) {
    for (const std::int32_t message : {TR_RELEASE, TR_RESET, TR_DESCRIBE, TR_SETUP, TR_RENDER, 5, -2, 1000}) {
        SCOPED_TRACE(message);
        TransitionRecord described = FilledRecord();
        // The round after TR_DESCRIBE still has that describe's blocks pending, and this call
        // frees them. That is why the log is cleared after it and not at the top of the loop.
        ASSERT_EQ(fixture.Call(TR_DESCRIBE, described), 0);
        const std::vector<ReleaseEvent> expected = ExpectedRelease(described.describe, IconResource());
        releases.clear();

        TransitionRecord next = FilledRecord();
        next.call.sourceCount = 0;  // a render that stops before it draws
        fixture.Call(message, next);
        EXPECT_EQ(releases, expected);
    }
    // Once released, nothing stays pending.
    TransitionRecord record = FilledRecord();
    releases.clear();
    fixture.Call(TR_RELEASE, record);
    EXPECT_TRUE(releases.empty());
}

TEST_F(FrameTest, CodesOutsideTheTableAndReleaseLeaveTheRecordAlone) {
    // The two ends of the 32-bit range are among the codes, so the lookup must hold for negative
    // values as well as large ones.
    for (const std::int32_t message : {TR_RELEASE, 5, 6, -2, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
        TransitionRecord record = FilledRecord();
        const TransitionRecord before = record;
        EXPECT_EQ(fixture.Call(message, record), 0) << message;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << message;
    }
}

TEST_F(FrameTest, ResetForgetsTheSettingsWithoutFreeingThem) {
    HGLOBAL settings = GlobalAlloc(GMEM_MOVEABLE, 16);
    TransitionRecord record = FilledRecord();
    record.call.settings = settings;
    EXPECT_EQ(fixture.Call(TR_RESET, record), 1);
    EXPECT_EQ(record.call.settings, nullptr);
    // The field is cleared but GlobalFree is not called: the caller has to keep its own copy of
    // the handle, as this test does, to free the block later.
    EXPECT_TRUE(releases.empty());
    EXPECT_EQ(GlobalSize(settings), 16u);  // still the host's, still alive
    GlobalFree(settings);
}

TEST_F(FrameTest, SetupOfTheCrossFadeDoesNothing) {
    TransitionRecord record = FilledRecord();
    const TransitionRecord before = record;
    // The settings field holds filler bytes here, not a real handle, so setup has to return
    // without using it.
    EXPECT_EQ(fixture.Call(TR_SETUP, record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST(FrameWithoutIconTest, DescribeWithoutThePictureGivesNoIcons) {
    PluginFixture fixture("noicon.tra");
    ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
    TransitionRecord record = FilledRecord();
    ASSERT_EQ(fixture.Call(TR_DESCRIBE, record), 0);
    EXPECT_EQ(record.describe.iconCount, 0u);
    for (void* icon : record.describe.icons) EXPECT_EQ(icon, nullptr);
    EXPECT_STREQ(record.describe.name, "No Icon");
    EXPECT_EQ(record.describe.infoC, 2u);
    // Gives back the name and description, which describe hands over even without an icon.
    fixture.Call(TR_RELEASE, record);
}

}  // namespace
