#pragma once
// Our stand-in for the host's "callback.dll". The plug-in side asks it for
// callbacks by name through GetCallBackProcAddress; the program that drives the
// plug-in (the preview host, a test) decides what those callbacks do by
// registering its own functions under their names with HostSetCallback, which
// only our stand-in has. A name nothing is registered under is absent.

// HostSetCallback(name, function): registers function under name; NULL removes it.
using HostSetCallbackFn = void (*)(const char* name, void* function);
constexpr const char* kHostSetCallbackName = "HostSetCallback";
