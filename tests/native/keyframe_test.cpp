/*
 * Checks how a key time is turned into a whole step from 0 to 1000 and how a value is interpolated
 * between the keys of a serialised block. The tables feed QuantiseKeyTime directly, and feed
 * EvaluateKeyframe with blocks built by WriteKeyframeBlock, then copied into a GuardedBlock. The
 * remaining tests edit or cut the written bytes, or choose unusual keys, to pin what happens when
 * a block is damaged. A result of 1 comes with a value in out, while 0 must leave out as it was.
 */
#include "keyframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "keyframe_block.h"

namespace {

// The block copied to the very end of an allocation of its own size, so that
// under AddressSanitizer a read one byte past it fails the test.
class GuardedBlock {
public:
    // An empty vector may hand out a null data pointer, which memcpy must not receive even for
    // zero bytes, so the copy is skipped. One byte is still allocated then, while size() goes on
    // reporting 0.
    explicit GuardedBlock(const std::vector<std::uint8_t>& bytes)
        : size_(bytes.size()), data_(new std::uint8_t[bytes.size() ? bytes.size() : 1]) {
        if (size_) std::memcpy(data_.get(), bytes.data(), size_);
    }
    const void* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> data_;
};

struct QuantiseCase {
    float t;
    std::int32_t expected;
};

class QuantiseTest : public ::testing::TestWithParam<QuantiseCase> {};

TEST_P(QuantiseTest, TruncatesTheDoubleProductAndClamps) {
    EXPECT_EQ(QuantiseKeyTime(GetParam().t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Times, QuantiseTest,
                         ::testing::Values(QuantiseCase{0.7f, 699}, QuantiseCase{0.9f, 899},
                                           QuantiseCase{0.35f, 349}, QuantiseCase{0.25f, 250},
                                           QuantiseCase{0.5f, 500}, QuantiseCase{0.3f, 300},
                                           QuantiseCase{1.0f, 1000}, QuantiseCase{1.2f, 1000},
                                           QuantiseCase{-0.1f, 0}, QuantiseCase{0.0005f, 0},
                                           QuantiseCase{NAN, 0}, QuantiseCase{INFINITY, 1000},
                                           QuantiseCase{-INFINITY, 0}));

struct EvaluateCase {
    const char* what;
    KeyValueForm form;
    std::vector<WrittenParameter> parameters;
    // Parameters are numbered from 1, so 0 is refused just like a number past the count.
    std::int32_t index;
    float t;
    std::int32_t result;
    float value;  // expected *out when result is 1
};

class EvaluateTest : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(EvaluateTest, GivesTheInterpolatedValue) {
    const EvaluateCase& c = GetParam();
    const GuardedBlock block(WriteKeyframeBlock(c.parameters));
    // A value that no case expects, so a refused call that still writes to out is caught. When
    // c.result is 0 the case's own value is ignored.
    float out = -12345.0f;
    EXPECT_EQ(EvaluateKeyframe(c.form, c.index, c.t, block.data(), block.size(), &out), c.result) << c.what;
    EXPECT_EQ(out, c.result ? c.value : -12345.0f) << c.what;
}

const WrittenParameter kFloat10To20{FloatKey(0, 10.0f), FloatKey(1000, 20.0f)};
const WrittenParameter kInt0To255{IntegerKey(0, 0), IntegerKey(1000, 255)};

// Results are compared exactly, so expected values are spelled out in the order of operations the
// case is about. Between later keys, 0.7 becomes 699, which is 299 steps into the 600 from 400 to
// 1000, giving about 5.007. Before the first key the first pair's line is extended: at 100, keys
// 200 and 400 give 2 + 2 * (-100) / 200 = 1. In the wrapping case the 32-bit difference of the two
// extremes is -1, not 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Forms, EvaluateTest,
    ::testing::Values(
        EvaluateCase{"float quarter", KeyValueForm::Float, {kFloat10To20}, 1, 0.25f, 1, 12.5f},
        EvaluateCase{"float start", KeyValueForm::Float, {kFloat10To20}, 1, 0.0f, 1, 10.0f},
        EvaluateCase{"float end", KeyValueForm::Float, {kFloat10To20}, 1, 1.0f, 1, 20.0f},
        EvaluateCase{"integer half", KeyValueForm::Integer, {kInt0To255}, 1, 0.5f, 1, 127.5f},
        EvaluateCase{"integer 0.7 is 699", KeyValueForm::Integer, {kInt0To255}, 1, 0.7f, 1,
                     static_cast<float>((255.0 / 1000.0) * 699.0)},
        EvaluateCase{"integer divides first", KeyValueForm::Integer,
                     {{IntegerKey(0, 0), IntegerKey(1000, 1)}}, 1, 0.3f, 1,
                     static_cast<float>((1.0 / 1000.0) * 300.0)},
        EvaluateCase{"float multiplies first", KeyValueForm::Float,
                     {{FloatKey(0, 0.0f), FloatKey(1000, 1.0f)}}, 1, 0.3f, 1,
                     static_cast<float>((1.0 * 300.0) / 1000.0)},
        EvaluateCase{"key at the time", KeyValueForm::Float,
                     {{FloatKey(0, 1.0f), FloatKey(400, 7.0f), FloatKey(1000, 3.0f)}}, 1, 0.4f, 1, 7.0f},
        EvaluateCase{"between later keys", KeyValueForm::Float,
                     {{FloatKey(0, 1.0f), FloatKey(400, 7.0f), FloatKey(1000, 3.0f)}}, 1, 0.7f, 1,
                     static_cast<float>(((3.0 - 7.0) * 299.0) / 600.0 + 7.0)},
        EvaluateCase{"third parameter", KeyValueForm::Float,
                     {kFloat10To20, {FloatKey(0, 5.0f), FloatKey(200, 6.0f), FloatKey(1000, 9.0f)},
                      {FloatKey(0, -1.0f), FloatKey(1000, 1.0f)}},
                     3, 0.5f, 1, 0.0f},
        EvaluateCase{"before the first key extrapolates", KeyValueForm::Float,
                     {{FloatKey(200, 2.0f), FloatKey(400, 4.0f), FloatKey(1000, 0.0f)}}, 1, 0.1f, 1, 1.0f},
        EvaluateCase{"clamped above", KeyValueForm::Float, {kFloat10To20}, 1, 1.2f, 1, 20.0f},
        EvaluateCase{"clamped below", KeyValueForm::Float, {kFloat10To20}, 1, -0.1f, 1, 10.0f},
        EvaluateCase{"index past the count", KeyValueForm::Float, {kFloat10To20}, 2, 0.5f, 0, 0.0f},
        EvaluateCase{"index zero", KeyValueForm::Float, {kFloat10To20}, 0, 0.5f, 0, 0.0f},
        EvaluateCase{"integer difference wraps", KeyValueForm::Integer,
                     {{IntegerKey(0, -2147483647 - 1), IntegerKey(1000, 2147483647)}}, 1, 1.0f, 1,
                     static_cast<float>((-1.0 / 1000.0) * 1000.0 + -2147483648.0)},
        // Damaged blocks: defined answers, nothing read past the block.
        EvaluateCase{"no keys", KeyValueForm::Float, {{}}, 1, 0.5f, 0, 0.0f},
        EvaluateCase{"one key holds", KeyValueForm::Float, {{FloatKey(300, 4.0f)}}, 1, 0.9f, 1, 4.0f},
        EvaluateCase{"last key before the time holds", KeyValueForm::Float,
                     {{FloatKey(0, 1.0f), FloatKey(500, 2.0f)}}, 1, 0.9f, 1, 2.0f},
        EvaluateCase{"equal first times give the next key", KeyValueForm::Float,
                     {{FloatKey(0, 1.0f), FloatKey(0, 2.0f), FloatKey(1000, 3.0f)}}, 1, 0.0f, 1, 2.0f},
        EvaluateCase{"falling times give the next key", KeyValueForm::Integer,
                     {{IntegerKey(800, 1), IntegerKey(200, 9), IntegerKey(1000, 3)}}, 1, 0.1f, 1, 9.0f}),
    [](const ::testing::TestParamInfo<EvaluateCase>& info) { return "case" + std::to_string(info.index); });

// A block whose own words are edited after writing it.
std::vector<std::uint8_t> WithWord(std::vector<std::uint8_t> block, std::size_t offset, std::int32_t value) {
    // The block arrives by value, so the caller's bytes stay intact for the next case. The caller
    // must keep offset + 4 within the block, since nothing here checks it.
    std::memcpy(block.data() + offset, &value, sizeof value);
    return block;
}

TEST(EvaluateDamagedBlockTest, NeverReadsPastTheBlock) {
    const std::vector<std::uint8_t> good = WriteKeyframeBlock({kFloat10To20, kFloat10To20});
    struct Damage {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t index;
    };
    // The edits rely on the layout: the parameter count is the word at offset 4, and the first
    // parameter's key count is the word at 8. With two 8-byte keys the second record starts at 8 +
    // 4 + 16 = 28, so cutting there removes it whole. Asking for parameter 2 with a bad count at 8
    // makes the failure happen while stepping over the first record, not while reading the wanted
    // one.
    const std::vector<Damage> damaged = {
        {"empty", {}, 1},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 6), 1},
        {"count larger than the block holds", WithWord(good, 4, 50), 3},
        {"key count past the block", WithWord(good, 8, 1000), 1},
        {"key count past the block, later parameter", WithWord(good, 8, 1000), 2},
        {"huge key count", WithWord(good, 8, 0x7FFFFFFF), 2},
        {"negative key count", WithWord(good, 8, -3), 2},
        {"truncated in the keys", std::vector<std::uint8_t>(good.begin(), good.end() - 3), 2},
        {"truncated before a record", std::vector<std::uint8_t>(good.begin(), good.begin() + 28), 2},
    };
    for (const Damage& d : damaged) {
        const GuardedBlock block(d.bytes);
        for (const float t : {0.0f, 0.5f, 1.0f}) {
            // Set afresh for each time, so a write by one call cannot hide behind an earlier one.
            float out = 7.0f;
            EXPECT_EQ(EvaluateKeyframe(KeyValueForm::Float, d.index, t, block.data(), block.size(), &out), 0)
                << d.what;
            EXPECT_EQ(out, 7.0f) << d.what;
        }
    }
    // The size claims 64 bytes, so the null pointer itself has to be the reason for refusal.
    float out = 0.0f;
    EXPECT_EQ(EvaluateKeyframe(KeyValueForm::Float, 1, 0.5f, nullptr, 64, &out), 0);
}

TEST(EvaluateDamagedBlockTest, WalksNoFurtherThanTheKeyCount) {
    // Only key times end the editor's walk; here the times never reach the
    // quantised time, so the count must stop it before the next record.
    const GuardedBlock block(WriteKeyframeBlock({{FloatKey(0, 1.0f), FloatKey(10, 2.0f)}}));
    // Time 1.0 is step 1000, beyond both keys at 0 and 10, so the last key's 2.0 holds. The record
    // ends where the guarded allocation ends, so looking for a third key would read outside it.
    float out = 0.0f;
    EXPECT_EQ(EvaluateKeyframe(KeyValueForm::Float, 1, 1.0f, block.data(), block.size(), &out), 1);
    EXPECT_EQ(out, 2.0f);
}

TEST(EvaluateDamagedBlockTest, NonFiniteValuesStayInTheResult) {
    const GuardedBlock block(WriteKeyframeBlock({{FloatKey(0, NAN), FloatKey(1000, 1.0f)},
                                                 {FloatKey(0, 0.0f), FloatKey(1000, INFINITY)}}));
    // Non-finite key values are not treated as damage: the call still returns 1. NaN passes
    // through the sum, and half of an infinite difference is still infinite. NaN compares unequal
    // to itself, hence isnan instead of EXPECT_EQ.
    float out = 0.0f;
    EXPECT_EQ(EvaluateKeyframe(KeyValueForm::Float, 1, 0.5f, block.data(), block.size(), &out), 1);
    EXPECT_TRUE(std::isnan(out));
    EXPECT_EQ(EvaluateKeyframe(KeyValueForm::Float, 2, 0.5f, block.data(), block.size(), &out), 1);
    EXPECT_TRUE(std::isinf(out));
}

}  // namespace
