#pragma once
// Settings blocks as the host stores them: movable memory that a test fills,
// hands to a plug-in in the record, and reads back afterwards.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A movable block holding exactly these bytes. An empty list gives a block of
// size 0, which cannot be locked.
inline HGLOBAL MakeStoredBlock(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != nullptr && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// The block's bytes, all of them.
inline std::vector<std::uint8_t> StoredBytes(HGLOBAL block) {
    std::vector<std::uint8_t> bytes(GlobalSize(block));
    if (bytes.empty()) return bytes;
    std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
}

// How many locks the block still holds; a plug-in must leave none behind.
inline UINT LockCount(HGLOBAL block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }
