/*
 * Loads a plug-in and the callback library and passes calls on to both. PluginLibrary ends up with
 * either an entry point or the reason there is none, so a caller checks ok() before the first
 * Call. CallbackLibrary instead turns a missing library or export into calls that do nothing. Each
 * object keeps its library loaded until it is destroyed, so addresses taken from it must not be
 * relied on afterwards.
 */
#include "plugin_host.h"

#include <cstring>

#include "host_callback_api.h"

namespace {

template <typename Fn>
Fn ProcAs(HMODULE module, const char* name) {
    // NULL when the module has no such export. The cast checks nothing, so Fn must match the
    // export's real signature and calling convention.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::string ProgramDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    const std::size_t slash = directory.find_last_of("\\/");
    // The separator is kept: "C:\tools\host.exe" gives "C:\tools\", to which a file name can be
    // appended directly.
    return slash == std::string::npos ? std::string(".\\") : directory.substr(0, slash + 1);
}

PluginLibrary::PluginLibrary(const std::string& path) {
    // The path is UTF-8, whatever the ANSI code page.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0)), L'\0');
    // The length -1 makes both calls include the terminating zero, so wide has room for it.
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // With the file known to exist, ERROR_MOD_NOT_FOUND below points to a library the plug-in
    // needs.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = "cannot find the plug-in " + path + ": no such file";
        return;
    }
    module_ = LoadLibraryW(wide.c_str());
    if (module_ == nullptr) {
        // Read at once, before another Windows call can replace the code.
        const DWORD code = GetLastError();
        if (code == ERROR_BAD_EXE_FORMAT || code == ERROR_INVALID_DLL || code == ERROR_DLL_INIT_FAILED)
            error_ = path + " is not a transition plug-in: it is not a 32-bit Windows library";
        else if (code == ERROR_MOD_NOT_FOUND)
            error_ = "cannot load " + path + ": a library it needs is missing";
        else
            error_ = "cannot load " + path + " (Windows error " + std::to_string(code) + ")";
        return;
    }
    entryPoint_ = ProcAs<EntryPointFn>(module_, "ENTRYPOINT");
    if (entryPoint_ == nullptr) error_ = path + " is not a transition plug-in: it has no ENTRYPOINT";
}

PluginLibrary::~PluginLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
}

std::int32_t PluginLibrary::Call(std::int32_t message, TransitionRecord* record) const {
    // Needs ok(): the pointer is not tested here.
    return entryPoint_(0, message, record);
}

CallbackLibrary::CallbackLibrary(const std::string& hostDir) {
    // hostDir must end with a separator, because the file name is appended as it is.
    module_ = LoadLibraryA((hostDir + "callback.dll").c_str());
    if (module_ == nullptr) return;
    set_ = ProcAs<HostSetCallbackFn>(module_, kHostSetCallbackName);
    restoreDefaults_ = ProcAs<HostRestoreDefaultsFn>(module_, kHostRestoreDefaultsName);
    setEditorKeys_ = ProcAs<HostSetEditorKeysFn>(module_, kHostSetEditorKeysName);
    find_ = ProcAs<GetCallBackProcAddressFn>(module_, "GetCallBackProcAddress");
}

CallbackLibrary::~CallbackLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
}

void CallbackLibrary::Set(const char* name, void* function) const {
    if (set_ != nullptr) set_(name, function);
}

void CallbackLibrary::ClearAll() const {
    for (const char* name : {"ProgressIndicate", "TestAbort", "SetParamsDialog"}) Set(name, nullptr);
}

void CallbackLibrary::RestoreDefaults() const {
    if (restoreDefaults_ != nullptr) restoreDefaults_();
}

void CallbackLibrary::SetEditorKeys(const char* paramName, const std::vector<EditorKey>& keys) const {
    if (setEditorKeys_ == nullptr) return;
    std::vector<std::int32_t> times;
    std::vector<double> values;
    for (const EditorKey& key : keys) {
        times.push_back(key.time);
        values.push_back(key.value);
    }
    // An empty list arrives as a keyCount of 0, which makes the editor drop the parameter's list.
    setEditorKeys_(paramName, static_cast<std::int32_t>(keys.size()), times.data(), values.data());
}

void* CallbackLibrary::Find(const char* name) const { return find_ != nullptr ? find_(name) : nullptr; }

TransitionRecord MakeCallRecord(const char* hostDir) {
    TransitionRecord record;
    std::memset(&record, 0, sizeof record);
    record.call.hostDir = hostDir;
    record.call.sourceCount = 2;
    return record;
}
