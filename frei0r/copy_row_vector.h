#pragma once
// The copy row in the widths of Ops, a cache line a step: included by
// copy_row.cpp and by the translation unit built for AVX2; internal to each.

#include "copy_row.h"
#include "fused_row.h"

// The rows of each level, in the copy_row*.cpp files; CopyRowTellingOpacityAt hands them out.
Pixel32 CopyRowTellingOpacitySse2(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                  RowStore store);
Pixel32 CopyRowTellingOpacityAvx2(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                  RowStore store);

namespace {

inline Pixel32 KeepFirstWord(Pixel32 first, Pixel32 /*second*/) { return first; }

#if defined(__SSE2__)
template <class Ops>
Pixel32 CopyRowTellingOpacityVector(Pixel32* dst, const Pixel32* first, const Pixel32* second, std::int32_t width,
                                    RowStore store) {
    constexpr int kVectors = 64 / sizeof(typename Ops::V);
    const auto keepFirst = [](const auto& p, const auto& /*q*/, auto& result) {
        for (int v = 0; v < kVectors; ++v) result[v] = p[v];
    };
    return FusedRowVector<Ops, kVectors>(dst, first, second, width, store, keepFirst, KeepFirstWord);
}
#endif

}  // namespace
