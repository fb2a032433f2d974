// The stand-in "callback.dll": a table from callback names to functions, which
// the driving program fills; by default it holds our key-frame editor.

#include <windows.h>

#include <map>
#include <string>

#include "host_callback_api.h"
#include "keyframe_editor.h"

namespace {

std::map<std::string, void*> DefaultTable() {
    return {{kSetParamsDialogName, reinterpret_cast<void*>(&EditorSetParamsDialog)}};
}

std::map<std::string, void*>& Registered() {
    static std::map<std::string, void*> table = DefaultTable();
    return table;
}

}  // namespace

extern "C" void* __stdcall GetCallBackProcAddress(const char* name) {
    if (name == nullptr) return nullptr;
    const auto found = Registered().find(name);
    return found == Registered().end() ? nullptr : found->second;
}

extern "C" void HostSetCallback(const char* name, void* function) {
    if (name == nullptr) return;
    if (function == nullptr) {
        Registered().erase(name);
    } else {
        Registered()[name] = function;
    }
}

extern "C" void HostRestoreDefaults() {
    Registered() = DefaultTable();
    ForgetEditorKeys();
}
