// Version information of a program file. Programs carry it in their ELF
// section ".zversion" (see cmake/ZnVersion.cmake): UTF-8 lines "Name=value".
// The block handed out holds the values as UTF-16 texts in the string table
// "\StringFileInfo\041104b0\" (Japanese, Unicode), as callers ask for them.
#pragma once

#include <base/types.h>

#include <optional>
#include <string>
#include <string_view>

// The size of the block GetFileVersionInfo fills, or 0 (last error
// ERROR_FILE_NOT_FOUND, or ERROR_RESOURCE_TYPE_NOT_FOUND when the file has no
// version section). `handle` is set to 0 when not null.
DWORD GetFileVersionInfoSize(const char* path, DWORD* handle);
// Fills `data` (of `size` bytes) with the block; FALSE when the file has no
// version section or `size` is too small (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfo(const char* path, DWORD handle, DWORD size, void* data);
// `sub_block` "\StringFileInfo\041104b0\<name>" (names without regard to
// ASCII case): `*value` points into the block at the value's zero-terminated
// UTF-16 text and `*length` is its length in characters with the zero. FALSE
// for another string table or a name the block does not hold.
BOOL VerQueryValue(const void* block, const char* sub_block, void** value, UINT* length);

namespace kernel {

// The contents of the ELF section `name` of the ELF file `image` (64-bit or
// 32-bit, little-endian); nothing when `image` is not such a file or has no
// such section. Every offset and size is checked against `image`.
std::optional<std::string> ElfSection(std::string_view image, std::string_view name);

}  // namespace kernel
