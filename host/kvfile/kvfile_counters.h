#pragma once
// Exports that only our "kvfile.dll" has, for the tests that watch it: files
// open now, and opens since the library loaded. Resolved by name.

#include <cstdint>

#include "kvfile_api.h"

using KvfileOpenCountFn = std::int32_t(KVFILE_CALL*)();
constexpr const char* kKvfileOpenFilesName = "KvfileOpenFiles";
constexpr const char* kKvfileTotalOpensName = "KvfileTotalOpens";
