/*
 * Walks files and folders recursively to copy, move, delete or trash them, ending at the first
 * result that is not success and passing it up with the name it happened on. Before a file is
 * touched, keep_going is asked, and a collision is settled by the flags or by the replace
 * callback. What was done before an error or a cancel stays done. A move is tried as a rename
 * first and falls back to copy and delete for a folder going to another file system; trashing is a
 * move into the trash with a record written beforehand.
 */
#include "tree.h"

#include <kernel/error.h>
#include <kernel/file.h>
#include <kernel/user_folders.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fileop {
namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributes(path.c_str()); }
bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the last error, so it must directly follow the failing call. Checks made in this code set
// that error themselves first.
TreeResult Failed(const std::string& name) { return {static_cast<LONG>(GetLastError()), name}; }
TreeResult Cancelled(const std::string& name) { return {ERROR_CANCELLED, name}; }

// The entries of a folder, "." and ".." left out.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  WIN32_FIND_DATA found;
  const HANDLE find = FindFirstFile((folder + "/*").c_str(), &found);
  // A search that finds nothing means an empty folder, which is a success; other errors mean it
  // could not be read.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names->push_back(name);
  } while (FindNextFile(find, &found));
  FindClose(find);
  return true;
}

// Where a file goes when its target exists: the target itself (replace set),
// a free name beside it, or nowhere (skip set). Cancel gives false.
bool ResolveCollision(const TreeCallbacks& callbacks, std::string* target, bool* replace, bool* skip) {
  *replace = false;
  *skip = false;
  if (!Exists(*target)) return true;
  // Looked at before FOF_NOCONFIRMATION, so when both are set the existing file is kept and the
  // new one gets a free name.
  if (callbacks.flags & FOF_RENAMEONCOLLISION) {
    *target = FreeName(*target);
    return true;
  }
  // The callback must be set unless a flag has already settled the matter, since calling an empty
  // std::function throws.
  const Answer answer = (callbacks.flags & FOF_NOCONFIRMATION) ? Answer::Yes : callbacks.replace(*target);
  if (answer == Answer::Cancel) return false;
  *replace = answer == Answer::Yes;
  *skip = answer == Answer::No;
  return true;
}

// Calls `each` for every entry of the folder pair; stops at the first result
// that is not success.
template <typename Each>
TreeResult ForEachEntry(const std::string& source, const std::string& target, Each each) {
  // The names are gathered in full before the first call, so moving or deleting entries cannot
  // disturb a search in progress.
  std::vector<std::string> names;
  if (!ListFolder(source, &names)) return Failed(source);
  for (const std::string& name : names) {
    // An empty target stays empty for deletes, which have no second tree.
    TreeResult result = each(source + "/" + name, target.empty() ? target : target + "/" + name);
    if (result.error != 0) return result;
  }
  return {};
}

std::string PercentEncodedPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The bytes must be unsigned: those of UTF-8 text above 0x7F would otherwise be negative and
  // index outside kHex. A space, 0x20, becomes "%20".
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

// Claims a name in the trash by creating its record with O_EXCL, so two
// deletions of equal names never take the same one.
bool ClaimTrashName(const std::filesystem::path& info, const std::string& base, const std::string& record,
                    std::string* claimed) {
  // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on up to 9999. The number follows the
  // extension here, unlike in FreeName.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string record_path = (info / (name + ".trashinfo")).string();
    const int fd = open(record_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name is worth another try; a missing right or a full disk would fail for the
      // next number too.
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    // A close can report a late write error, so it counts as well. A partial record is removed,
    // which frees the name again.
    if (close(fd) != 0 || !written) {
      unlink(record_path.c_str());
      return false;
    }
    *claimed = name;
    return true;
  }
  return false;
}

}  // namespace

std::string FreeName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // The dot must come after the last separator and not directly behind it. "/d/t.txt" becomes
  // "/d/t (2).txt", while "/d/.rc" has no extension and becomes "/d/.rc (2)", and a dot in a
  // folder's name is ignored.
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? path.substr(0, dot) : path;
  const std::string extension = has_extension ? path.substr(dot) : std::string();
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    // The name is free only at this moment; nothing reserves it.
    if (!Exists(candidate)) return candidate;
  }
}

TreeResult CopyItem(const std::string& source, const std::string& target, const TreeCallbacks& callbacks) {
  if (IsFolder(source)) {
    // A folder cannot take the place of a file, and no question is asked about it.
    if (Exists(target) && !IsFolder(target)) {
      SetLastError(static_cast<DWORD>(ERROR_ALREADY_EXISTS));
      return Failed(target);
    }
    // An existing folder is kept and merged into; only files inside it can collide.
    if (!Exists(target) && !CreateDirectory(target.c_str(), nullptr)) return Failed(target);
    return ForEachEntry(source, target,
                        [&](const std::string& from, const std::string& to) { return CopyItem(from, to, callbacks); });
  }
  if (!callbacks.keep_going(source)) return Cancelled(source);
  std::string destination = target;
  bool replace = false;
  bool skip = false;
  if (!ResolveCollision(callbacks, &destination, &replace, &skip)) return Cancelled(source);
  if (skip) return {};
  // The answer yes covers files only, so a folder in the way is an error and is not removed.
  if (replace && IsFolder(destination)) {
    SetLastError(static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    return Failed(destination);
  }
  // Without permission to replace, the copy fails if the target exists, so a file that appeared
  // since the check is not overwritten.
  if (!CopyFile(source.c_str(), destination.c_str(), replace ? FALSE : TRUE)) return Failed(source);
  return {};
}

TreeResult MoveItem(const std::string& source, const std::string& target, const TreeCallbacks& callbacks) {
  const bool folder = IsFolder(source);
  // A rename cannot merge two folders, so this case goes entry by entry and subfolders come back
  // through here.
  if (folder && IsFolder(target)) {
    // Into an existing folder: entry by entry, then the emptied source.
    TreeResult result = ForEachEntry(
        source, target, [&](const std::string& from, const std::string& to) { return MoveItem(from, to, callbacks); });
    if (result.error != 0) return result;
    return RemoveDirectory(source.c_str()) ? TreeResult{} : Failed(source);
  }
  // A folder moved in one piece is reported once, not file by file.
  if (!callbacks.keep_going(source)) return Cancelled(source);
  std::string destination = target;
  bool replace = false;
  bool skip = false;
  // Folders skip the question. If a file holds the target's name, the move below runs without the
  // replace flag and fails.
  if (!folder && !ResolveCollision(callbacks, &destination, &replace, &skip)) return Cancelled(source);
  if (skip) return {};
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileEx(source.c_str(), destination.c_str(), flags)) return {};
  // Only a folder refused for crossing file systems gets the fallback; files rely on
  // MOVEFILE_COPY_ALLOWED for that.
  if (!folder || GetLastError() != static_cast<DWORD>(ERROR_NOT_SAME_DEVICE)) return Failed(source);
  // A folder to another file system: copied, then removed here.
  TreeResult copied = CopyItem(source, destination, callbacks);
  // Nothing of the source is deleted until the whole copy has succeeded, so a failure or cancel
  // leaves it complete.
  if (copied.error != 0) return copied;
  return DeleteItem(source, callbacks);
}

TreeResult DeleteItem(const std::string& path, const TreeCallbacks& callbacks) {
  // Contents go first, since RemoveDirectory takes only an empty folder.
  if (IsFolder(path)) {
    TreeResult result = ForEachEntry(
        path, std::string(), [&](const std::string& from, const std::string&) { return DeleteItem(from, callbacks); });
    if (result.error != 0) return result;
    return RemoveDirectory(path.c_str()) ? TreeResult{} : Failed(path);
  }
  if (!callbacks.keep_going(path)) return Cancelled(path);
  return DeleteFile(path.c_str()) ? TreeResult{} : Failed(path);
}

TreeResult TrashItem(const std::string& path, const TreeCallbacks& callbacks) {
  if (!callbacks.keep_going(path)) return Cancelled(path);
  std::error_code error;
  // The record needs a full path, or the original place would depend on the current folder.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path trash = kernel::DataFolder() / "Trash";
  const std::filesystem::path files = trash / "files";
  const std::filesystem::path info = trash / "info";
  if (error || !kernel::MakeFolders(files) || !kernel::MakeFolders(info)) {
    SetLastError(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    return Failed(path);
  }
  char date[32];
  const time_t now = time(nullptr);
  struct tm local;
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", localtime_r(&now, &local));
  const std::string record = "[Trash Info]\nPath=" + PercentEncodedPath(absolute.lexically_normal().string()) +
                             "\nDeletionDate=" + date + "\n";
  std::string name;
  // The record is claimed before the move, and the item then takes the same name under "files",
  // which is how the two are matched. The path must not end in a separator, or filename() would be
  // empty.
  if (!ClaimTrashName(info, absolute.filename().string(), record, &name)) {
    SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    return Failed(path);
  }
  const std::string destination = (files / name).string();
  TreeCallbacks quiet = callbacks;
  // The user was already asked once above; from here on a cancel could leave the item split
  // between its old place and the trash.
  quiet.keep_going = [](const std::string&) { return true; };
  TreeResult moved = MoveItem(path, destination, quiet);
  // A record without its item would offer something that cannot be restored.
  if (moved.error != 0) unlink((info / (name + ".trashinfo")).c_str());
  return moved;
}

}  // namespace fileop
