// A picture file as the preview host reads it for its In and Out frames: the
// probe of its size, then the frame decoded from it, which must have that
// size and every pixel.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image_file.h"
#include "picture.h"

namespace {

constexpr std::int64_t kMaxFuzzPixels = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::int32_t columns = 0, rows = 0;
    std::string error;
    if (!ProbeImageFile(bytes.data(), bytes.size(), columns, rows, error)) {
        Frame frame;
        FUZZ_CHECK(!DecodePicture(bytes.data(), bytes.size(), frame, error));
        return 0;
    }
    FUZZ_CHECK(columns > 0 && rows > 0);
    if (static_cast<std::int64_t>(columns) * rows > kMaxFuzzPixels) return 0;
    Frame frame;
    if (!DecodePicture(bytes.data(), bytes.size(), frame, error)) return 0;
    FUZZ_CHECK(frame.columns == columns && frame.rows == rows);
    FUZZ_CHECK(frame.pixels.size() == static_cast<std::size_t>(columns) * rows);
    return 0;
}
