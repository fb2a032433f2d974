#pragma once
// What the render tests of every plug-in share: the two images with a guard
// band, and a fixture that loads the plug-in with our logging callbacks.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin_fixture.h"
#include "test_frames.h"

// The two images of a render, with a guard band around the In image, so that
// a write outside it shows.
struct GuardedImages {
    static constexpr std::size_t kGuard = 64;
    std::int32_t rows, columns;
    std::vector<Pixel32> inBuffer, out;
    std::vector<Pixel32> original;
    GuardedImages(std::int32_t rows, std::int32_t columns, std::uint64_t seed = 11) : rows(rows), columns(columns) {
        const std::size_t pixels = static_cast<std::size_t>(rows > 0 ? rows : 0) * (columns > 0 ? columns : 0);
        inBuffer = RandomFrame(pixels + 2 * kGuard, seed);
        out = RandomFrame(pixels + kGuard, seed + 1);
        original = inBuffer;
    }
    Pixel32* in() { return inBuffer.data() + kGuard; }
    Pixel32 originalIn(std::size_t i) const { return original[kGuard + i]; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (inBuffer[i] != original[i] || inBuffer[inBuffer.size() - 1 - i] != original[original.size() - 1 - i])
                return false;
        return true;
    }
};

// A render test of one plug-in: loaded from the test program's directory, with
// "ProgressIndicate" and "TestAbort" logged into fixture.log().
class RenderTest : public ::testing::Test {
protected:
    explicit RenderTest(const char* plugin) : fixture(plugin) {}

    void SetUp() override {
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        ASSERT_TRUE(fixture.callbacks().ok());
        fixture.AnswerRenderCallbacks();
    }

    // A call record over the images, of their own size or of another.
    TransitionRecord RecordFor(GuardedImages& images) { return RecordFor(images, images.rows, images.columns); }
    TransitionRecord RecordFor(GuardedImages& images, std::int32_t rows, std::int32_t columns) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.inImage = images.in();
        record.call.outImage = images.out.data();
        record.call.rows = rows;
        record.call.columns = columns;
        return record;
    }

    PluginFixture fixture;
};
