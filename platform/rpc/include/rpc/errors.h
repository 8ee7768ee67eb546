// Results the cross-process layer reports for itself.
#pragma once

#include <base/hresult.h>

// Failure codes with the top bit set, so FAILED() is true for each; the static_cast is needed
// because values from 0x80000000 up do not fit a signed HRESULT.
inline constexpr HRESULT RPC_E_CALL_REJECTED = static_cast<HRESULT>(0x80010001);
inline constexpr HRESULT RPC_E_OUT_OF_RESOURCES = static_cast<HRESULT>(0x80010003);
inline constexpr HRESULT RPC_E_INVALID_DATAPACKET = static_cast<HRESULT>(0x80010009);
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);
inline constexpr HRESULT RPC_E_INVALID_OBJECT = static_cast<HRESULT>(0x80010114);
inline constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80004028);
