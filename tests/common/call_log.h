#pragma once
// Records the progress and abort callbacks a renderer makes, and answers
// "stop" at a chosen call: handed straight to a kernel in the native tests, or
// registered with our callback library for a plug-in (PluginFixture). The
// test points activeLog at its log while it runs.

#include <cstdint>
#include <utility>
#include <vector>

#include "host_callbacks.h"

struct CallLog {
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int abortCalls = 0;
    int abortAtCall = 0;  // 0: never
};
inline CallLog* activeLog = nullptr;

inline std::int32_t HOST_CALL LogProgress(std::int32_t current, std::int32_t total) {
    if (activeLog != nullptr) activeLog->progress.emplace_back(current, total);
    return 0;
}
inline std::int32_t HOST_CALL LogAbort() {
    return activeLog != nullptr && ++activeLog->abortCalls == activeLog->abortAtCall ? 1 : 0;
}
