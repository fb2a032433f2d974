#pragma once
// What every program that drives a plug-in needs: the plug-in library with its
// ENTRYPOINT, our callback library, and a call record to fill.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_callbacks.h"
#include "host_callback_api.h"
#include "transition_record.h"

using EntryPointFn = std::int32_t(__stdcall*)(std::int32_t reserved, std::int32_t message,
                                              TransitionRecord* record);

// The directory of the running program, ending with its separator.
std::string ProgramDirectory();

// A loaded ".tra" library. Loading fails (ok() false, error() says why) when
// the file does not load or has no ENTRYPOINT.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool ok() const { return entryPoint_ != nullptr; }
    const std::string& error() const { return error_; }
    HMODULE module() const { return module_; }
    std::int32_t Call(std::int32_t message, TransitionRecord* record) const;

private:
    HMODULE module_ = nullptr;
    EntryPointFn entryPoint_ = nullptr;
    std::string error_;
};

// Our "callback.dll" in hostDir, through which this program answers the
// plug-in's callbacks. The plug-in loads the same file, so both share its table.
// At load it offers only our key-frame editor as "SetParamsDialog"
// (host_callback_api.h tells what the editor writes).
class CallbackLibrary {
public:
    explicit CallbackLibrary(const std::string& hostDir);
    ~CallbackLibrary();
    CallbackLibrary(const CallbackLibrary&) = delete;
    CallbackLibrary& operator=(const CallbackLibrary&) = delete;

    bool ok() const { return set_ != nullptr; }
    // Registers function under name; NULL makes the callback absent.
    void Set(const char* name, void* function) const;
    // Makes every callback absent, the editor too.
    void ClearAll() const;
    // Back to the state at load: only the editor, with its default keys.
    void RestoreDefaults() const;
    // The keys the editor writes for every parameter of this name from now on;
    // an empty list gives the parameter its default keys (0, start) and (1000, end) again.
    void SetEditorKeys(const char* paramName, const std::vector<EditorKey>& keys) const;
    // What the library hands a plug-in under name, or NULL.
    void* Find(const char* name) const;

private:
    HMODULE module_ = nullptr;
    void (*set_)(const char*, void*) = nullptr;
    void (*restoreDefaults_)() = nullptr;
    void (*setEditorKeys_)(const char*, std::int32_t, const std::int32_t*, const double*) = nullptr;
    GetCallBackProcAddressFn find_ = nullptr;
};

// A call record that is all zero but for hostDir and sourceCount 2.
TransitionRecord MakeCallRecord(const char* hostDir);

// A function pointer as the untyped address the callback table holds.
template <typename Fn>
void* CallbackAddress(Fn function) {
    return reinterpret_cast<void*>(function);
}
