// The client end of local-server activation.
#pragma once

#include <com/unknown.h>

#include <chrono>

namespace rpc {

// The class object of `clsid` from its local server: connects to the running
// server of this user, or starts the program registered in
// HKEY_CLASSES_ROOT\CLSID\{...}\LocalServer32 with "-Embedding" (under a
// start lock, so concurrent clients start one server) and connects within a
// bounded time.
HRESULT GetLocalServerClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// Routes CoCreateInstance / CoGetClassObject with CLSCTX_LOCAL_SERVER here.
void InstallLocalServerActivator();

// How long a client waits for a started server to accept (10 s by default).
void SetStartTimeout(std::chrono::milliseconds timeout);

}  // namespace rpc
