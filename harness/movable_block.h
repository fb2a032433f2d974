#pragma once
// Settings blocks as the host keeps them: movable global memory, made,
// read and watched by the programs that drive the plug-ins.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A new movable block holding bytes, or NULL when the memory cannot be had;
// the caller frees it. A block of no bytes has nothing to lock.
inline HGLOBAL MovableCopy(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr || bytes.empty()) return block;
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The block's bytes, read under a lock of their own.
inline std::vector<std::uint8_t> MovableBytes(HGLOBAL block) {
    std::vector<std::uint8_t> bytes(GlobalSize(block));
    const void* data = bytes.empty() ? nullptr : GlobalLock(block);
    if (data == nullptr) return {};
    std::memcpy(bytes.data(), data, bytes.size());
    GlobalUnlock(block);
    return bytes;
}

inline UINT LockCount(HGLOBAL block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }

