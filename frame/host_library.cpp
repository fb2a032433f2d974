/*
 * Loads the callback library from the host's folder and turns its functions into what the
 * renderers and the setup call use. BindHostLibrary comes first; FindHostCallback then asks the
 * library's own lookup function, not GetProcAddress, for a callback by name. A failed step leaves
 * null pointers that the later steps pass on, so a missing library needs no error path.
 */
#include "host_library.h"

#include <cstring>

#include "plugin.h"

namespace {

constexpr char kCallbackLibraryName[] = "callback.dll";
constexpr std::size_t kPathBufferBytes = 300;

// Length of hostDir if it leaves room for the library name and the NUL in the
// path buffer; reads no further than the buffer could hold.
bool FitsPathBuffer(const char* hostDir, std::size_t& length) {
    // sizeof counts the NUL, so room is 300 - 13 = 287; a folder of exactly 287 characters still
    // fits.
    const std::size_t room = kPathBufferBytes - sizeof(kCallbackLibraryName);
    for (length = 0; length <= room; ++length) {
        if (hostDir[length] == '\0') return true;
    }
    return false;
}

}  // namespace

HostLibrary BindHostLibrary(const char* hostDir) {
    HostLibrary host;
    std::size_t length = 0;
    if (hostDir == nullptr || !FitsPathBuffer(hostDir, length)) return host;

    char path[kPathBufferBytes];
    // The two parts are joined with no separator added, so hostDir has to end in its own
    // backslash.
    std::memcpy(path, hostDir, length);
    std::memcpy(path + length, kCallbackLibraryName, sizeof(kCallbackLibraryName));

    host.module = LoadLibraryA(path);
    if (host.module == nullptr) return host;
    host.getCallBackProcAddress = reinterpret_cast<GetCallBackProcAddressFn>(
        reinterpret_cast<void*>(GetProcAddress(host.module, "GetCallBackProcAddress")));
    return host;
}

void* FindHostCallback(const HostLibrary& host, const char* name) {
    if (host.getCallBackProcAddress == nullptr) return nullptr;
    return host.getCallBackProcAddress(name);
}

RenderCallbacks FindRenderCallbacks(const HostLibrary& host) {
    RenderCallbacks callbacks;
    callbacks.progress = reinterpret_cast<ProgressIndicateFn>(FindHostCallback(host, kProgressIndicateName));
    callbacks.testAbort = reinterpret_cast<TestAbortFn>(FindHostCallback(host, kTestAbortName));
    return callbacks;
}

// The lambdas copy the function pointers, so they may outlive the host argument, but the library
// must stay loaded while they are in use.
RowCallbacks RowCallbacksOf(const RenderCallbacks& host) {
    RowCallbacks callbacks;
    if (host.progress != nullptr)
        callbacks.progress = [progress = host.progress](std::int32_t current, std::int32_t total) {
            progress(current, total);
        };
    if (host.testAbort != nullptr) callbacks.stop = [testAbort = host.testAbort] { return testAbort() != 0; };
    return callbacks;
}

void SetupThroughHostEditor(TransitionCallView& record, const EditorTables& tables, const char* editorTitle) {
    const HostLibrary host = BindHostLibrary(record.hostDir);
    const auto editor = reinterpret_cast<SetParamsDialogFn>(FindHostCallback(host, kSetParamsDialogName));
    if (editor == nullptr) return;
    editor(tables.paramCount, tables.minimums, tables.maximums, tables.startValues, tables.endValues,
           tables.paramNames, tables.flagWords, PLUGIN_CREDIT_LINE, editorTitle, &record.settings);
}

void ReleaseHostLibrary(HostLibrary& host) {
    if (host.module != nullptr) FreeLibrary(host.module);
    // Clearing both fields makes a second release harmless and later lookups return null instead
    // of calling into an unloaded library.
    host = HostLibrary{};
}
