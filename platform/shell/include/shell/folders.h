// Where things are on this system: the user's documents folder (XDG), the
// install root, and Linux stand-ins for the Windows folders that components
// read from the registry.
//
// The stand-ins, written to the registry only where a value is missing (so a
// test or an administrator can set others):
//   HKLM Software\Microsoft\Windows\CurrentVersion
//     DevicePath        /usr/lib/firmware
//     MediaPath         /usr/share/sounds
//     WallPaperDir      /usr/share/backgrounds
//     ProgramFilesPath  /opt
//     CommonFilesDir    /usr/local/share
//   HKCU Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
//     Personal          the XDG documents folder
// GetWindowsDirectory gives /usr and GetSystemDirectory /usr/lib.
#pragma once

#include <base/types.h>

#include <optional>
#include <string>

// The Windows and system folder stand-ins. Return the length without the
// terminating zero, or the size needed including it when `buffer` (of `size`
// chars) is too small.
UINT GetWindowsDirectory(char* buffer, UINT size);
UINT GetSystemDirectory(char* buffer, UINT size);

namespace shell {

inline constexpr char kInstallRootKey[] = "Software\\Velmora Corporation\\ZendraNet\\1.0\\InstallRoot";
inline constexpr char kInstallRootValue[] = "Path";
inline constexpr char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The output of `xdg-user-dir DOCUMENTS` (run directly, no shell), or $HOME
// when that cannot be run or prints nothing.
std::string DocumentsFolder();

// The install root of a program at `program`: the parent of the folder that
// holds it (programs live in <root>/System).
std::string InstallRootOf(const std::string& program);

// The running program's own file (from /proc/self/exe).
std::optional<std::string> ExecutablePath();

// Writes the install root into HKLM kInstallRootKey, value kInstallRootValue.
bool RegisterInstallRoot(const std::string& root);

// Creates the two Windows folder keys with the stand-ins above where values
// are missing. False when the registry cannot be written.
bool EnsureShellFolders();

}  // namespace shell
