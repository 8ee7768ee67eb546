// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE stored as text files
// under a root folder, and HKEY_CLASSES_ROOT as the merged view of their
// Software\Classes keys. Key and value names are UTF-8, case-insensitive and
// case-preserving; "\" separates the components of a key path; the default
// value has the empty name. Every call sees the files as they are on disk
// (a hive is parsed again only when its file changed), and every change is a
// read-modify-write under a lock shared by all processes using the same root,
// committed by atomic replace; a read of both hives never falls between the
// replacements of one change.
//
// A hive file that cannot be read as a hive (malformed, larger than 16 MiB,
// not a regular file) is reported on stderr and read as empty, and the next
// change to that hive sets it aside, renamed to "<file>.damaged-<UTC time>".
// A change that would make a hive file larger than 16 MiB fails with
// ERROR_REGISTRY_QUOTA_LIMIT.
//
// HKEY_CLASSES_ROOT: reads take a value from the per-user key when it has one,
// otherwise from the machine key; enumerations list both, merged. A change
// goes to the per-user key when the key (for a new key: its nearest existing
// ancestor) exists per-user, otherwise to HKEY_LOCAL_MACHINE\Software\Classes.
// Deleting a key or value through HKEY_CLASSES_ROOT deletes it from both.
#pragma once

#include <kernel/error.h>
#include <kernel/time.h>

#include <cstdint>
#include <optional>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483647) - 1));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483647)));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483646)));

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// RegCreateKeyEx options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates the key and any missing keys on its path, or opens it. Only
// REG_OPTION_NON_VOLATILE is supported; the class and security are ignored.
// Creating needs KEY_CREATE_SUB_KEY on `key`.
LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD reserved, char* class_name, DWORD options, REGSAM access,
                    const void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);

// Text values (REG_SZ, REG_EXPAND_SZ) are stored up to their first zero and
// always read back with one terminating zero; REG_MULTI_SZ as its list of
// texts, read back each zero-terminated plus a final zero; REG_DWORD takes
// exactly 4 bytes. Other types are refused (ERROR_INVALID_PARAMETER).
LONG RegSetValueEx(HKEY key, const char* value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// A null `data` asks for the size; a buffer too small gives ERROR_MORE_DATA
// with the size needed in `*size`.
LONG RegQueryValueEx(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

LONG RegDeleteValue(HKEY key, const char* value_name);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
// Deleting needs any write right on `key` (KEY_SET_VALUE, KEY_CREATE_SUB_KEY
// or DELETE).
LONG RegDeleteKey(HKEY key, const char* sub_key);

// Deletes the key with everything below it; with a null or empty `sub_key`,
// deletes the values and subkeys of `key` itself.
LONG RegDeleteTree(HKEY key, const char* sub_key);

// Enumerations list names in case-insensitive order (ASCII letters folded to
// upper case, then byte order). Name sizes count bytes: in, the buffer size
// including the terminating zero; out, the length without it. The class is
// always empty and the last write time zero (neither is kept).
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved, char* class_name,
                  DWORD* class_size, FILETIME* last_write_time);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* name_size, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* data_size);
LONG RegQueryInfoKey(HKEY key, char* class_name, DWORD* class_size, DWORD* reserved, DWORD* sub_keys,
                     DWORD* max_sub_key_size, DWORD* max_class_size, DWORD* values, DWORD* max_value_name_size,
                     DWORD* max_value_size, DWORD* security_descriptor_size, FILETIME* last_write_time);

namespace registry {

// The folder holding the hive files: the one set here, else the environment
// variable ZN_REGISTRY_ROOT, else $XDG_CONFIG_HOME/zendranet/registry (or
// ~/.config/zendranet/registry). An empty path clears the setting.
void SetRoot(std::string path);
// The root in effect.
std::string GetRoot();

// A text that changes whenever the registry in effect may have changed: the
// root and the identity, size and modification time of each hive file. Callers
// that keep what they read (class lookups) compare it to know when to read again.
std::string ChangeStamp();

// The text value `value_name` ("" for the default) of `root`\`path`, opened
// for reading; nothing when the key or value is missing or not text.
std::optional<std::string> ReadText(HKEY root, const std::string& path, const std::string& value_name = "");
// The 32-bit number value `value_name` likewise; nothing when it is missing or
// of another type.
std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const std::string& value_name);

}  // namespace registry
