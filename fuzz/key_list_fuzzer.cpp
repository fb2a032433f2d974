// A key list as a user types it on the preview host's command line: what the
// parser accepts must be a list the plug-ins can evaluate.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "key_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyList list;
    std::string error;
    NormalisedParameterName(text);
    if (!ParseKeyList(text, list, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(list.keys.size() >= 2);
    FUZZ_CHECK(list.keys.back().time == 1000);
    for (std::size_t k = 0; k < list.keys.size(); ++k) {
        FUZZ_CHECK(list.keys[k].time >= 0 && list.keys[k].time <= 1000);
        if (k > 0) FUZZ_CHECK(list.keys[k].time > list.keys[k - 1].time);
        // The editor writes each value as a float or an int32: both must hold it.
        const double value = list.keys[k].value;
        FUZZ_CHECK(value >= -2147483648.0 && value <= 2147483647.0);
        FUZZ_CHECK(std::isfinite(static_cast<float>(value)));
        FUZZ_CHECK(static_cast<std::int32_t>(value) == std::trunc(value));
    }
    return 0;
}
