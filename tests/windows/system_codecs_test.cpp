// The reasons a picture read through the system's imaging component gives: a
// file whose content is damaged says so, and a component that fails for its
// own reasons (an invalid handle, memory, a codec that is not registered)
// says what failed instead of blaming the file.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_file.h"
#include "import_patch.h"

namespace {

std::vector<std::uint8_t> SamplePng() {
    std::ifstream file(TEST_SOURCE_DIR "/samples/in.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ReadError(const std::vector<std::uint8_t>& bytes) {
    DecodedImage image;
    std::string error;
    return ReadImageFile(bytes.data(), bytes.size(), image, error) ? "read" : error;
}

HRESULT startResult;
HRESULT WINAPI FailingCoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, void** object) {
    *object = nullptr;
    return startResult;
}

TEST(SystemCodecs, DamagedContentIsTheFilesFault) {
    std::vector<std::uint8_t> png = SamplePng();
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(ReadError(png), "read");
    png.resize(png.size() / 2);
    EXPECT_EQ(ReadError(png), "damaged image file");
}

TEST(SystemCodecs, AFailingComponentSaysWhatFailed) {
    const std::vector<std::uint8_t> png = SamplePng();
    ImportPatch patch(GetModuleHandleW(nullptr), "ole32.dll", "CoCreateInstance",
                      reinterpret_cast<void*>(&FailingCoCreateInstance));
    ASSERT_TRUE(patch.ok());
    const struct {
        HRESULT result;
        const char* error;
    } cases[] = {
        {E_HANDLE, "the system's imaging component failed to start (error 0x80070006)"},
        {REGDB_E_CLASSNOTREG, "the system's imaging component failed to start (error 0x80040154)"},
        // Nothing of the file has been read: a plain failure is not its fault either.
        {E_FAIL, "the system's imaging component failed to start (error 0x80004005)"},
        {E_OUTOFMEMORY, "out of memory"},
    };
    for (const auto& c : cases) {
        startResult = c.result;
        EXPECT_EQ(ReadError(png), c.error);
    }
}

}  // namespace
