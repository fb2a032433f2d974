// ENTRYPOINT: the one export of every plug-in library.

#include <windows.h>

#include <cstring>

#include "plugin.h"
#include "transition_record.h"

namespace {

// Process-wide and unguarded: the host makes one call at a time into a library.
HMODULE moduleHandle = nullptr;
HGLOBAL pendingResource = nullptr;
HGLOBAL pendingName = nullptr;
HGLOBAL pendingDescription = nullptr;
HGLOBAL pendingIcon = nullptr;

constexpr char kIconResourceName[] = "_1PICON1";
constexpr std::size_t kBitmapInfoHeaderBytes = 40;
constexpr char kDescribeFailureText[] = "Not enough Ram to complete this operation.";

void ReleaseBlock(HGLOBAL& block) {
    if (block == nullptr) return;
    GlobalUnlock(block);
    GlobalFree(block);
    block = nullptr;
}

// Frees what the previous describe handed to the host; the host has copied
// what it needed before calling again.
void ReleasePending() {
    if (pendingResource != nullptr) {
        FreeResource(pendingResource);
        pendingResource = nullptr;
    }
    ReleaseBlock(pendingName);
    ReleaseBlock(pendingDescription);
    ReleaseBlock(pendingIcon);
}

// A movable block left pending for the next call; its locked pointer, or NULL.
void* AllocatePending(HGLOBAL& pending, std::size_t bytes) {
    pending = GlobalAlloc(GMEM_MOVEABLE, bytes);
    return pending != nullptr ? GlobalLock(pending) : nullptr;
}

void CopyText(char* block, std::size_t capacity, const char* text) {
    std::size_t length = std::strlen(text);
    if (length >= capacity) length = capacity - 1;
    std::memcpy(block, text, length);
    block[length] = '\0';
}

std::int32_t DescribeFailure() {
    MessageBoxA(nullptr, kDescribeFailureText, kPlugin.texts.describeFailureCaption,
                MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

std::int32_t About() {
    MessageBoxA(nullptr, kPlugin.texts.aboutText, kPlugin.texts.aboutCaption, MB_OK);
    return 0;
}

std::int32_t Reset(TransitionRecord* record) {
    // The block stays the host's; the plug-in only forgets it.
    if (record != nullptr) record->call.settings = nullptr;
    return 1;
}

std::int32_t Describe(TransitionDescribeView& view) {
    view.infoVersion = 2;
    view.infoKind = 2;

    char* name = static_cast<char*>(AllocatePending(pendingName, kNameBlockBytes));
    if (name == nullptr) return DescribeFailure();
    view.name = name;
    CopyText(name, kNameBlockBytes, kPlugin.texts.name);

    char* description = static_cast<char*>(AllocatePending(pendingDescription, kDescriptionBlockBytes));
    if (description == nullptr) return DescribeFailure();
    view.description = description;
    CopyText(description, kDescriptionBlockBytes, kPlugin.texts.description);

    view.infoA = 1;
    view.infoB = 0;
    view.infoC = 2;

    // A picture shorter than its header and pixels counts as no picture.
    HRSRC icon = FindResourceA(moduleHandle, kIconResourceName, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (icon == nullptr || SizeofResource(moduleHandle, icon) < kBitmapInfoHeaderBytes + kIconPixelBytes) {
        view.iconCount = 0;
        for (void*& slot : view.icons) slot = nullptr;
        return 0;
    }
    pendingResource = LoadResource(moduleHandle, icon);
    const auto* bitmap = static_cast<const std::uint8_t*>(LockResource(pendingResource));
    view.iconCount = 1;

    void* pixels = AllocatePending(pendingIcon, kIconPixelBytes);
    if (pixels == nullptr || bitmap == nullptr) return DescribeFailure();
    view.icons[0] = pixels;
    std::memcpy(pixels, bitmap + kBitmapInfoHeaderBytes, kIconPixelBytes);
    for (int slot = 1; slot < kIconSlots; ++slot) view.icons[slot] = nullptr;
    return 0;
}

}  // namespace

HMODULE PluginModule() { return moduleHandle; }

extern "C" std::int32_t __stdcall ENTRYPOINT(std::int32_t /*reserved*/, std::int32_t message,
                                             TransitionRecord* record) {
    ReleasePending();
    if (message == TR_ABOUT) return About();
    if (message == TR_RESET) return Reset(record);
    // The other messages work on the record; without one there is nothing to do.
    if (record == nullptr) return 0;
    switch (message) {
        case TR_DESCRIBE: return Describe(record->describe);
        case TR_SETUP: return kPlugin.setup ? kPlugin.setup(record->call) : 0;
        case TR_RENDER: return kPlugin.render ? kPlugin.render(record->call) : 0;
        default: return 0;  // TR_RELEASE and unknown codes: nothing beyond the release
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        moduleHandle = instance;
        if (kPlugin.processAttach) kPlugin.processAttach();
    }
    return TRUE;
}
