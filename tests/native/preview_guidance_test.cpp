// How the preview host guides its user: the names it suggests for a slip of
// the keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suggest.h"

namespace {

TEST(DidYouMean, SuggestsTheNameOneSlipAway) {
    const std::vector<std::string> plugins = {"glowfade", "greymatte", "iris", "mixfade", "scatter"};
    const std::vector<std::string> commands = {"describe", "setup", "render", "list"};
    struct Case {
        const char* typed;
        const std::vector<std::string>* candidates;
        const char* suggested;  // empty: nothing is near enough
    };
    const Case cases[] = {
        {"irsi", &plugins, "iris"},          // two letters swapped
        {"scater", &plugins, "scatter"},     // one left out
        {"MIXFADE", &plugins, "mixfade"},    // case alone is no slip at all
        {"greymate", &plugins, "greymatte"},
        {"glwofde", &plugins, "glowfade"},   // a swap and a letter left out
        {"rendr", &commands, "render"},
        {"lsit", &commands, "list"},
        {"ir", &plugins, ""},                // too short to guess from
        {"wipe", &plugins, ""},
        {"fade", &plugins, ""},
        {"mixfadeXYZ", &plugins, ""},       // three slips in ten letters
        {"", &plugins, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ClosestName(c.typed, *c.candidates), c.suggested) << c.typed;
    EXPECT_EQ(DidYouMean("irsi", plugins), " (did you mean iris?)");
    EXPECT_EQ(DidYouMean("wipe", plugins), "");
}

TEST(DidYouMean, NamesMatchWithoutCase) {
    EXPECT_TRUE(SameNameIgnoringCase("Iris.TRA", "iris.tra"));
    EXPECT_FALSE(SameNameIgnoringCase("iris", "iris.tra"));
    EXPECT_FALSE(SameNameIgnoringCase("iris", "irid"));
}

}  // namespace
