// Applies a registration script: the classic registrar syntax
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {GUID} = s 'Description'
//       {
//         InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
//       }
//     }
//   }
//
// Roots: HKCR, HKCU, HKLM (or their long names). A key is a name (bare or in
// single quotes, '' standing for a quote), optionally `= <value>` for its
// default value and `{ ... }` with named values (`val name = <value>`) and
// subkeys. Values: s 'text' (REG_SZ), d 'number' (REG_DWORD, decimal or 0x
// hex), b 'hex bytes' (REG_BINARY). %NAME% in names and texts is replaced by
// the variable NAME, %% by a percent sign; the replacement is never parsed.
// Key modifiers:
//   ForceRemove  on registration the key's tree is deleted first;
//   NoRemove     on unregistration the key stays: its listed subkeys are
//                removed and its listed named values deleted;
//   Delete       on registration the key's tree is deleted, nothing else.
// On unregistration every other key the script names is deleted with its tree.
//
// The whole script is checked before anything changes: a malformed script
// (or an unknown variable) fails with DISP_E_EXCEPTION. It is then applied as
// one change under the registry's write lock, each hive it changes replaced
// at once, so another process reads every key as it was before the script or
// as it is after it, never in between (a re-registered class is never
// missing). A failure (a key path too deep, a hive that cannot be read or
// written, or would grow past its size limit) gives HRESULT_FROM_WIN32 of its
// error and changes nothing, unless it is the second of two hives failing to
// save.
#pragma once

#include <base/hresult.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace registry {

HRESULT RunRegistrationScript(std::string_view script, const std::map<std::string, std::string, std::less<>>& variables,
                              bool do_register);

}  // namespace registry
