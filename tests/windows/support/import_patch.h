#pragma once
// Replaces one imported function of a loaded module by patching its import
// address table, so that a test can make a Windows service fail (or watch it)
// inside a plug-in without hooks in the plug-in's code. Restored on destruction.

#include <windows.h>

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dllName, const char* functionName, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool ok() const { return slot_ != nullptr; }
    void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};
