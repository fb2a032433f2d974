#pragma once
// The settings block in the record: created with defaults by the plug-ins that
// keep their own settings, and locked for reading by every plug-in that has any.
// The block belongs to the host; nothing here frees it.

#include <windows.h>

#include <cstddef>

#include "transition_record.h"

// When the record holds no settings, allocates a zeroed movable block of bytes,
// stores its handle in the record and lets fillDefaults write the defaults.
// When the memory cannot be had it tells the user in a box owned by the
// record's ownerWindow and returns false; the caller then returns 1.
bool EnsureDefaultSettings(TransitionCallView& record, std::size_t bytes, void (*fillDefaults)(void* block));

// The settings block locked for the length of a scope. data() is NULL when
// the handle is NULL or cannot be locked; size() is the block's real size.
class LockedSettings {
public:
    explicit LockedSettings(MovableHandle handle);
    ~LockedSettings();
    LockedSettings(const LockedSettings&) = delete;
    LockedSettings& operator=(const LockedSettings&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Unlocks now, before the scope ends; data() is NULL afterwards.
    void Unlock();

private:
    HGLOBAL handle_ = nullptr;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};
