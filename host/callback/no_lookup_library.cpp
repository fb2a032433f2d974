// A "callback.dll" without GetCallBackProcAddress: a host library the plug-ins
// must treat as offering no callbacks.

extern "C" int NotACallbackLookup() { return 0; }
