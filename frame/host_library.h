#pragma once
// Binding to the host's "callback.dll", found in the record's hostDir.

#include <windows.h>

#include "host_callbacks.h"
#include "row_loop.h"
#include "transition_record.h"

struct HostLibrary {
    HMODULE module = nullptr;
    GetCallBackProcAddressFn getCallBackProcAddress = nullptr;
};

struct RenderCallbacks {
    ProgressIndicateFn progress = nullptr;
    TestAbortFn testAbort = nullptr;
};

// Loads hostDir followed by "callback.dll" and resolves GetCallBackProcAddress.
// A NULL hostDir, one too long for the path buffer, a library that does not load
// or one without GetCallBackProcAddress leaves every callback absent.
HostLibrary BindHostLibrary(const char* hostDir);

// The named callback, or NULL when it or the library is absent.
void* FindHostCallback(const HostLibrary& host, const char* name);

// "ProgressIndicate" and "TestAbort", as a render needs them.
RenderCallbacks FindRenderCallbacks(const HostLibrary& host);

// The host's callbacks as the renderers take them: a nonzero answer of
// "TestAbort" asks to stop, and an absent callback stays empty.
RowCallbacks RowCallbacksOf(const RenderCallbacks& host);

// The tables a plug-in hands the host's key-frame editor: six slots each, of
// which the first paramCount are used.
struct EditorTables {
    std::int32_t paramCount;
    const std::int32_t* minimums;
    const std::int32_t* maximums;
    const std::int32_t* startValues;
    const std::int32_t* endValues;
    const char* const* paramNames;
    const std::int32_t* flagWords;
};

// Setup through the host's editor: binds the library and, when it offers
// "SetParamsDialog", hands it the tables, the credit line, the editor title and
// the address of the record's settings field, through which the editor creates
// or replaces the block. Its result is ignored; the library stays loaded.
void SetupThroughHostEditor(TransitionCallView& record, const EditorTables& tables, const char* editorTitle);

// Drops this call's reference to the library.
void ReleaseHostLibrary(HostLibrary& host);

// Whether a render branch gives its reference to the callback library back
// (only the iris does) or leaves it loaded.
enum class AfterRender { KeepLibrary, ReleaseLibrary };

// What every render branch does once its own checks have passed: binds the
// host's callback library, runs render with the row callbacks, and sets
// TRF_RENDERED when render answers that the renderer ran (also when a stop
// ended it early).
template <class Render>
void RenderWithHostCallbacks(TransitionCallView& record, AfterRender after, Render&& render) {
    HostLibrary host = BindHostLibrary(record.hostDir);
    if (render(RowCallbacksOf(FindRenderCallbacks(host)))) record.flags |= TRF_RENDERED;
    if (after == AfterRender::ReleaseLibrary) ReleaseHostLibrary(host);
}
