#pragma once
// Binding to the host's "callback.dll", found in the record's hostDir.

#include <windows.h>

#include "host_callbacks.h"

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

// Drops this call's reference to the library.
void ReleaseHostLibrary(HostLibrary& host);
