// The matte's settings layout, its defaults, the reading of a stored path and
// the preparing of a path for the media library.

#include "matte_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvfile_api.h"

namespace {

TEST(MatteDefaultsTest, ModuleDirectoryFollowedByTheGradient) {
    MatteSettings settings;
    // The struct is filled with 0x55 first so that any byte the defaults leave unwritten shows up
    // in the checks below.
    std::memset(&settings, 0x55, sizeof settings);
    FillMatteDefaults(settings, "C:\\Program Files\\Host\\plug-ins\\greymatte.tra");
    EXPECT_EQ(settings.feathered, 1);
    EXPECT_EQ(settings.matteDirection, 0);
    EXPECT_STREQ(settings.controlImagePath, "C:\\Program Files\\Host\\plug-ins\\blk2whte.bmp");
    // The rest of the field, bytes 302 and 303 included, is zero.
    const std::size_t length = std::strlen(settings.controlImagePath);
    // The loop starts at the terminator and runs to the end of the field, so leftovers behind the
    // string fail as well.
    for (std::size_t i = length; i < kControlPathBytes; ++i) ASSERT_EQ(settings.controlImagePath[i], 0) << i;
}

TEST(MatteDefaultsTest, TooLongOrMissingDirectoryGivesNoPath) {
    MatteSettings settings;
    const std::string fits = "C:\\" + std::string(299 - 3 - 12, 'd') + "\\x.tra";  // 287 + 12 = 299 characters
    // The module's name is replaced after the last backslash: 3 + 283 + 1 + 12 characters make
    // 299, the longest path kept.
    FillMatteDefaults(settings, ("C:\\" + std::string(299 - 3 - 12 - 1, 'd') + "\\x.tra").c_str());
    EXPECT_EQ(std::strlen(settings.controlImagePath), 299u);
    // One more character in the directory makes 300. The path is then emptied rather than cut, and
    // the 299 characters left by the call before must not remain.
    FillMatteDefaults(settings, fits.c_str());
    EXPECT_STREQ(settings.controlImagePath, "") << "300 characters do not fit";
    FillMatteDefaults(settings, nullptr);
    EXPECT_STREQ(settings.controlImagePath, "");
    EXPECT_EQ(settings.feathered, 1);
}

TEST(StoredPathTest, DamagedPathsGiveNoPath) {
    MatteSettings settings = {};
    char path[kControlPathBytes + kNameTagBytes];
    std::strcpy(settings.controlImagePath, "D:\\mattes\\circle.png");
    EXPECT_TRUE(CopyStoredPath(settings, path, sizeof path));
    EXPECT_STREQ(path, "D:\\mattes\\circle.png");

    // Without a NUL the search has to stop at the end of the field instead of running on past it.
    // The output is emptied too, so a caller that ignores the result does not use the previous
    // path.
    std::memset(settings.controlImagePath, 'a', kControlPathBytes);  // no NUL in the field
    EXPECT_FALSE(CopyStoredPath(settings, path, sizeof path));
    EXPECT_STREQ(path, "");

    // 301 characters and their NUL take 302 bytes, so they fit a buffer of kControlPathBytes but
    // not one of 300.
    settings.controlImagePath[301] = '\0';  // 301 characters: whole in the render's buffer
    EXPECT_TRUE(CopyStoredPath(settings, path, kControlPathBytes));
    EXPECT_EQ(std::strlen(path), 301u);
    EXPECT_FALSE(CopyStoredPath(settings, path, 300)) << "not cut to fit a smaller buffer";
    EXPECT_STREQ(path, "");
}

struct ExtensionCase {
    const char* path;
    const char* extension;
};

class MediaNameTest : public ::testing::TestWithParam<ExtensionCase> {};

// The buffer ends up holding the path, its NUL and then a 4-byte tag, so it needs length + 5
// bytes. The 0x77 filling shows whether anything is written beyond them.
TEST_P(MediaNameTest, ExtensionAndTag) {
    char path[kControlPathBytes + kNameTagBytes];
    std::memset(path, 0x77, sizeof path);
    std::strcpy(path, GetParam().path);
    char extension[kMediaExtensionBytes];
    PrepareMediaName(path, extension);
    EXPECT_STREQ(extension, GetParam().extension);
    const std::size_t length = std::strlen(GetParam().path);
    EXPECT_STREQ(path, GetParam().path) << "the path itself is unchanged";
    std::uint32_t tag;
    std::memcpy(&tag, path + length + 1, 4);
    EXPECT_EQ(tag, MediaNameTag(GetParam().path, length));
    EXPECT_EQ(static_cast<unsigned char>(path[length + 5]), 0x77) << "nothing written behind the tag";
}

// The extension is whatever follows the last dot, with its case kept. Backslashes do not end the
// search, so a dot in a directory name counts. No dot at all gives BMP, while a dot at the very
// end gives an empty extension.
INSTANTIATE_TEST_SUITE_P(
    Paths, MediaNameTest,
    ::testing::Values(ExtensionCase{"C:\\mattes\\wipe.bmp", "bmp"}, ExtensionCase{"C:\\mattes\\Wipe.Png", "Png"},
                      ExtensionCase{"C:\\mattes\\wipe", "BMP"}, ExtensionCase{"", "BMP"},
                      ExtensionCase{"C:\\a.dir\\wipe", "dir\\wipe"}, ExtensionCase{"C:\\wipe.", ""},
                      ExtensionCase{"C:\\x.tar.gz", "gz"},
                      // A type longer than 19 characters is cut; the path is not.
                      ExtensionCase{"C:\\my.directory-with-a-long-name\\wipe", "directory-with-a-lo"}));

// The tag covers the number of characters passed in, not the text up to the NUL: the same string
// at lengths 8 and 7 gives different tags. With length 0 nothing is mixed in and the starting
// value comes back.
TEST(MediaNameTest, TagDependsOnEveryCharacter) {
    EXPECT_NE(MediaNameTag("C:\\a.bmp", 8), MediaNameTag("C:\\b.bmp", 8));
    EXPECT_NE(MediaNameTag("C:\\a.bmp", 8), MediaNameTag("C:\\a.bmp", 7));
    EXPECT_EQ(MediaNameTag("", 0), 2166136261u);
}

}  // namespace
