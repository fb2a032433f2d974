// A plug-in that answers describe with an error code and everything else with
// 0: the preview host must report it and stop.

#include <cstdint>

extern "C" std::int32_t __stdcall ENTRYPOINT(std::int32_t, std::int32_t message, void*) {
    return message == 2 ? 1 : 0;
}
