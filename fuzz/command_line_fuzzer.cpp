// The preview host's command line: the input's words (split at NUL bytes)
// after "preview render PLUGIN", read as its options, counts, size, dialog
// choices and key lists are.

#include <cstdint>
#include <string>
#include <vector>

#include "frame_size.h"
#include "fuzz_input.h"
#include "key_list.h"
#include "options.h"

namespace {

// Counts the three fixed words too, so at most 61 come from the input.
constexpr std::size_t kMaxWords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"preview", "render", "plugin.tra"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < kMaxWords; ++i) {
        if (data[i] == 0) {
            // Adjacent NULs give empty words: "a", NUL, NUL, "b" becomes "a", "" and "b".
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    // The last word needs no closing NUL, but an empty one is dropped.
    if (!word.empty() && words.size() < kMaxWords) words.push_back(word);
    std::vector<char*> argv;
    // These pointers reach into the strings of words, so words must not change from here on. An
    // empty word still gives a valid pointer, to its terminator.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    const std::vector<std::string> allowed = {"in",     "out",       "output", "frames", "interlaced", "settings",
                                              "key",    "source",    "direction", "edge", "control",  "size",
                                              "fit",    "sheet-columns", "movie", "fps"};
    Options options;
    std::string error;
    // The count leaves out the closing null pointer, as main's argc does; 3 is the index of the
    // first input word.
    if (!ParseOptions(static_cast<int>(words.size()), argv.data(), 3, allowed, options, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    int value = 0;
    for (const char* name : {"frames", "sheet-columns", "fps"})
        if (ParseCount(options, name, 10, 1, 100000, value, error)) FUZZ_CHECK(value >= 1 && value <= 100000);
    std::int32_t columns = 0, rows = 0;
    if (ParseSize(options.Get("size"), columns, rows, error)) {
        FUZZ_CHECK(columns >= 1 && columns <= kMaxSide && rows >= 1 && rows <= kMaxSide);
        // Widened before multiplying, so the product cannot overflow 32 bits.
        FUZZ_CHECK(std::int64_t{columns} * rows <= kMaxPixels);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    ChoicesFrom(options);
    // A rejected list is fine here: the parser only has to get through every text, each with a
    // fresh list.
    for (const std::string& text : options.All("key")) {
        KeyList list;
        ParseKeyList(text, list, error);
    }
    return 0;
}
