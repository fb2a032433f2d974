#pragma once
// A fixture for the render tests of any plug-in: the plug-in loaded from the
// test program's directory with "ProgressIndicate" and "TestAbort" logged into
// fixture.log(), call records over the test's images, and settings blocks
// held as the host holds them, freed when the test ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "guarded_images.h"
#include "movable_block.h"
#include "plugin_fixture.h"

class RenderTest : public ::testing::Test {
protected:
    explicit RenderTest(const char* plugin) : fixture(plugin) {}
    ~RenderTest() override {
        for (HGLOBAL block : blocks_) GlobalFree(block);  // the host's to free
    }

    void SetUp() override {
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        ASSERT_TRUE(fixture.callbacks().ok());
        fixture.AnswerRenderCallbacks();
    }

    TransitionRecord RecordFor(Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.inImage = in;
        record.call.outImage = out;
        record.call.rows = rows;
        record.call.columns = columns;
        return record;
    }
    TransitionRecord RecordFor(Images& images, std::int32_t rows, std::int32_t columns) {
        return RecordFor(images.in(), images.out.data(), rows, columns);
    }

    // A settings block of these bytes, kept until the test ends.
    HGLOBAL Block(const std::vector<std::uint8_t>& bytes) { return Keep(MovableCopy(bytes)); }
    // A block the plug-in or the editor made, from now on the test's to free.
    HGLOBAL Keep(HGLOBAL block) {
        blocks_.push_back(block);
        return block;
    }
    // A kept block that the editor has freed on replacing it.
    void Forget(HGLOBAL block) { blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), block), blocks_.end()); }

    PluginFixture fixture;

private:
    std::vector<HGLOBAL> blocks_;
};
