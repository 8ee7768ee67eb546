// Shell file operations: copy, move, rename or delete lists of files and
// folders, with the confirmations, error boxes and progress window the flags
// ask for.
//
// Names are UTF-8 paths. `pFrom` and `pTo` are lists of names, each ended by
// a zero, the list by a second zero; a list longer than kMaxNameListBytes
// is refused. The last part of a source may hold the wildcards "*" and "?".
// Nothing is ever run through a command interpreter.
//
// Copy and move: with FOF_MULTIDESTFILES the n-th source goes to the n-th
// target. Otherwise the one target is a folder when it exists as one, or
// when several sources or a wildcard are given (it is then created, and its
// missing parents too); a single source with a target that does not exist
// takes the target's name. Folders are copied with everything inside.
// Rename: one source to one new name, never replacing. Delete: folders with
// everything inside; FOF_ALLOWUNDO moves them to the desktop's trash.
//
// Returns 0 when everything was done; ERROR_CANCELLED when the user
// cancelled (fAnyOperationsAborted is then TRUE); otherwise the error code of
// the first failure (the items after it are not touched).
#pragma once

#include <base/types.h>
#include <gdi/types.h>
#include <user/message.h>

inline constexpr UINT FO_MOVE = 1;
inline constexpr UINT FO_COPY = 2;
inline constexpr UINT FO_DELETE = 3;
inline constexpr UINT FO_RENAME = 4;

using FILEOP_FLAGS = WORD;
inline constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x1;
inline constexpr FILEOP_FLAGS FOF_CONFIRMMOUSE = 0x2;  // not used
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x4;        // no progress window
inline constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x8;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;     // "yes" to every question
inline constexpr FILEOP_FLAGS FOF_WANTMAPPINGHANDLE = 0x20;  // no mappings are made: hNameMappings stays null
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;
inline constexpr FILEOP_FLAGS FOF_FILESONLY = 0x80;  // wildcards match files only
inline constexpr FILEOP_FLAGS FOF_SIMPLEPROGRESS = 0x100;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x200;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x400;
inline constexpr FILEOP_FLAGS FOF_NOCOPYSECURITYATTRIBS = 0x800;
inline constexpr FILEOP_FLAGS FOF_NORECURSION = 0x1000;  // wildcards leave folders alone

inline constexpr LONG ERROR_CANCELLED = 1223;
inline constexpr size_t kMaxNameListBytes = 65536;

struct SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  const char* pFrom;
  const char* pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  void* hNameMappings;
  const char* lpszProgressTitle;  // null: a title naming the operation
};

int SHFileOperationA(SHFILEOPSTRUCTA* operation);
