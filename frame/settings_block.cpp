/*
 * Gives a record a default settings block when it has none, and holds a settings handle locked for
 * a scope, pairing each successful GlobalLock with one GlobalUnlock.
 */
#include "settings_block.h"

#include "plugin.h"

namespace {

constexpr char kSettingsFailureText[] = "Not enough RAM to Complete operation.";

}  // namespace

bool EnsureDefaultSettings(TransitionCallView& record, std::size_t bytes, void (*fillDefaults)(void* block)) {
    if (record.settings != nullptr) return true;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    void* data = block != nullptr ? GlobalLock(block) : nullptr;
    if (data == nullptr) {
        if (block != nullptr) GlobalFree(block);
        MessageBoxA(static_cast<HWND>(record.ownerWindow), kSettingsFailureText, kPlugin.texts.settingsFailureCaption,
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    fillDefaults(data);
    GlobalUnlock(block);
    // Stored last, so a failure above leaves record.settings null and a later call tries again.
    record.settings = block;
    return true;
}

LockedSettings::LockedSettings(MovableHandle handle) : handle_(static_cast<HGLOBAL>(handle)) {
    if (handle_ == nullptr) return;
    data_ = GlobalLock(handle_);
    if (data_ != nullptr) size_ = GlobalSize(handle_);
}

LockedSettings::~LockedSettings() { Unlock(); }

void LockedSettings::Unlock() {
    if (data_ != nullptr) GlobalUnlock(handle_);
    // Cleared so that a second Unlock, or the destructor after an early one, does not unlock
    // again.
    data_ = nullptr;
    size_ = 0;
}
