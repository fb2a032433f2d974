#pragma once
// Records the "ProgressIndicate" and "TestAbort" calls that a renderer makes
// when it is called directly (native tests); answers "stop" at a chosen call.

#include <cstdint>
#include <utility>
#include <vector>

#include "host_callbacks.h"

struct CallLog {
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int abortCalls = 0;
    int abortAtCall = 0;  // 0: never
};

// The log the two callbacks write to; a test points it at its own log.
inline CallLog*& ActiveCallLog() {
    static CallLog* log = nullptr;
    return log;
}

inline std::int32_t HOST_CALL LogProgress(std::int32_t current, std::int32_t total) {
    ActiveCallLog()->progress.emplace_back(current, total);
    return 0;
}

inline std::int32_t HOST_CALL LogAbort() {
    CallLog& log = *ActiveCallLog();
    return ++log.abortCalls == log.abortAtCall ? 1 : 0;
}
