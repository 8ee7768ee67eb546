// The class the cross-process tests start as a local server; its one
// IRpcTestServer object, shared by every client, answers:
//   SharedValue      a value every client shares (one object for all)
//   ProcessId        the server's process id
//   RemoteReferences references all clients hold on the server's objects
//   Echo             OnSent, then OnComplete with the text's UTF-16 bytes as
//                    body and "HEAD" as header block, under a re-entrant
//                    lock; a call from inside those callbacks fails with
//                    RPC_E_CALL_REJECTED
//   KeepSink         keeps the callback as the shared sink
//   CallBack         calls OnStatus(id, 7) of its callback, or of the kept
//                    sink when it has none
//   DropSink         drops the kept sink
//   WaitForCallBack  waits (up to 10 s) until a CallBack has called back,
//                    then S_OK; E_FAIL when none did
//   Crash            ends the server process in the middle of the call
//   FireEvents(n)    fires OnCode(n) and OnProgress to the advised
//                    IRpcTestEvents sinks; S_FALSE when a sink answered
//                    that the work should stop
// ZN_RPC_TEST_SERVING_LIMIT, when set, bounds the threads serving calls;
// ZN_RPC_IDLE_MS sets how long it waits, idle, before it ends (2 s).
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
