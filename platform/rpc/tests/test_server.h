// The class the cross-process tests start as a local server, and how its
// INetAccessCtrl members answer (a test double, not an internet request):
//   put/get_ServerPort   a value every client shares (one object for all)
//   get_AccessType       the server's process id
//   get_RequestTimeOut   references all clients hold on the server's objects
//   RequestFile          OnRequestSent, then OnRequestComplete with the URL's
//                        UTF-16 bytes as body and "HEAD" as header block,
//                        under a re-entrant lock; a call from inside those
//                        callbacks fails with RPC_E_CALL_REJECTED
//   RequestCancel        keeps the callback as the shared sink
//   RequestHeader        calls OnRequestStatus(id, 7) of its callback, or of
//                        the kept sink when it has none
//   CancelRequestHeader  drops the kept sink
//   put_UserName         waits (up to 10 s) until a RequestHeader has called
//                        back, then S_OK; E_FAIL when none did
//   GetRequestId         ends the server process in the middle of the call
//   put_ProxyPort(n)     fires OnError(n) and OnProgress to the advised
//                        ICacheAccessCtrlEvents sinks; S_FALSE when a sink
//                        answered that the work should stop
// ZN_RPC_TEST_SERVING_LIMIT, when set, bounds the threads serving calls.
// ZN_RPC_TEST_PAUSE_DIR, when set, names a folder where a test may hold the
// server at a moment of its idle exit: a FIFO called "stopped" (it gave up
// its socket and instance lock, its class object still registered) or
// "withdrawn" (its class object revoked too). A server reaching that moment
// while the test has the FIFO open for reading writes its process id there
// as a line and waits until the test closes it.
#pragma once

#include <com/guid.h>

inline constexpr CLSID CLSID_RpcTestServer = {
    0x5B0D7E1A, 0x3C44, 0x4F0B, {0x9E, 0x61, 0x2A, 0x8C, 0x71, 0x3D, 0x55, 0x10}};
