// Bitmap resources. A module's resources are files in a folder, named by
// resource id ("201.bmp" is bitmap 201). A module handle names that folder:
// ResourceModuleOf finds it from any address inside a shared library, as
// <folder of the library>/resources/<library name without "lib" and ".so">
// (libFenricVectorCtrl.so in <root>/System has <root>/System/resources/
// FenricVectorCtrl/), and ResourceModuleAt takes a folder directly (tests,
// and code linked into a program rather than loaded as a library).
#pragma once

#include <gdi/types.h>

#include <cstdint>
#include <string>
#include <string_view>

using HINSTANCE = uint32_t;
using HMODULE = HINSTANCE;
using LPCSTR = const char*;

// A resource id as the name argument, as the system passes it.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// 0 when the address is in no loaded file.
HINSTANCE ResourceModuleOf(const void* address);
HINSTANCE ResourceModuleAt(std::string_view folder);
// The path of the module's resource file "<id><extension>" (such as
// "207.ico"), for the readers of other kinds of resources; empty for an
// unknown module.
std::string ResourceFilePath(HINSTANCE module, WORD id, std::string_view extension);

// A bitmap resource (an integer id; names are refused) as a device bitmap:
// monochrome for a 1-bit file, else in the 32-bit format of the screen.
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);
// IMAGE_BITMAP only, at its own size (width and height 0). With
// LR_CREATEDIBSECTION a DIB section keeping the file's depth and colour
// table; otherwise as LoadBitmap.
HGDIOBJ LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags);
