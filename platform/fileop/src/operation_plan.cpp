/*
 * Turns the name lists of one operation into a flat list of steps, looking at the disk but
 * changing nothing on it. PlanOperation checks the names and chooses the rules by function code.
 * Copies and moves expand all their sources before working out any target, because whether the
 * target has to be a folder depends on how many sources there are in total. Deletes share the same
 * expansion but leave the targets empty, and a rename becomes a single step. After an error the
 * plan can still hold steps from earlier names, so use it only when the result is 0.
 */
#include "operation_plan.h"

#include <kernel/error.h>
#include <kernel/file.h>

#include <filesystem>
#include <system_error>

namespace fileop {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Stops at one character so that a root survives: "a//" becomes "a", but "/" stays "/".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".", the current folder.
std::string FolderOf(const std::string& path) {
  const std::string trimmed = WithoutTrailingSeparators(path);
  const size_t at = trimmed.find_last_of("/\\");
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : trimmed.substr(0, at);
}

// The check on the last character keeps a root from doubling its separator: "/" and "a" give "/a".
// The folder must not be empty, since back() needs a character.
std::string Join(const std::string& folder, const std::string& name) {
  return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

bool HasWildcard(const std::string& path) { return LastPart(path).find_first_of("*?") != std::string::npos; }

bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The invalid value has every bit set, the folder bit included, so it must be ruled out before
// that bit is tested.
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The sources one name stands for: itself, or the entries its wildcard
// matches. 0 or the error for a name that does not exist.
LONG Expand(const std::string& name, FILEOP_FLAGS flags, std::vector<std::string>* sources) {
  if (!HasWildcard(name)) {
    if (!Exists(name)) return ERROR_FILE_NOT_FOUND;
    // A folder named outright is kept whatever the flags say; FOF_FILESONLY and FOF_NORECURSION
    // filter only what a wildcard matches.
    sources->push_back(WithoutTrailingSeparators(name));
    return 0;
  }
  WIN32_FIND_DATA found;
  const HANDLE find = FindFirstFile(name.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // A pattern matching nothing leaves nothing to do; a missing folder is
    // an error.
    return GetLastError() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND) ? 0 : ERROR_PATH_NOT_FOUND;
  }
  // Matches come back as bare names, so the pattern's folder has to be put in front of each.
  const std::string folder = FolderOf(name);
  do {
    const std::string entry = found.cFileName;
    if (entry == "." || entry == "..") continue;
    const bool folder_entry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder_entry && (flags & (FOF_FILESONLY | FOF_NORECURSION))) continue;
    sources->push_back(Join(folder, entry));
  } while (FindNextFile(find, &found));
  FindClose(find);
  return 0;
}

// True when `target` lies inside the folder `source` (or is it).
bool Inside(const std::string& source, const std::string& target) {
  std::error_code error;
  // Resolves links in the part that exists and tidies the rest, so a target that is still to be
  // made can be compared too.
  const std::filesystem::path from = std::filesystem::weakly_canonical(source, error);
  if (error) return false;
  const std::filesystem::path to = std::filesystem::weakly_canonical(target, error);
  if (error) return false;
  auto f = from.begin();
  auto t = to.begin();
  // Compares whole path parts, so "/a/b" contains "/a/b/c" but not "/a/bc".
  for (; f != from.end(); ++f, ++t) {
    if (t == to.end() || *f != *t) return false;
  }
  return true;
}

void NoteFolderToMake(const std::string& folder, Plan* plan) {
  if (plan->folder_to_make.empty() && !IsFolder(folder)) plan->folder_to_make = folder;
}

LONG PlanTransfer(const std::vector<std::string>& from, const std::vector<std::string>& to, FILEOP_FLAGS flags,
                  Plan* plan, std::string* failed_name) {
  const bool paired = (flags & FOF_MULTIDESTFILES) != 0;
  // Paired mode needs one target per source name. Otherwise there is at most one, and none means
  // the current folder.
  if (paired ? to.size() != from.size() : to.size() > 1) return ERROR_INVALID_PARAMETER;
  std::vector<std::vector<std::string>> sources(from.size());
  bool wildcard = false;
  size_t count = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    if (const LONG error = Expand(from[i], flags, &sources[i]); error != 0) {
      *failed_name = from[i];
      return error;
    }
    // Remembered even when the pattern matches a single file, so "*.txt" still copies into a
    // folder rather than onto the target's name.
    wildcard = wildcard || HasWildcard(from[i]);
    count += sources[i].size();
  }
  for (size_t i = 0; i < from.size(); ++i) {
    const std::string target = paired ? to[i] : to.empty() ? std::string(".") : to[0];
    // A target that is (or must become) a folder receives each source under
    // its own name; otherwise the single source takes the target's name.
    const bool into_folder = IsFolder(target) || (paired ? HasWildcard(from[i]) : count > 1 || wildcard);
    for (const std::string& source : sources[i]) {
      // With "/s/a" and "/s/b" going to "/d" the results are "/d/a" and "/d/b"; "/s/a" alone going
      // to a missing "/d/x" becomes "/d/x".
      const std::string destination = into_folder ? Join(target, LastPart(source)) : WithoutTrailingSeparators(target);
      // Tests the final destination, not the target as given. A folder copied into itself would
      // keep finding its own output.
      if (IsFolder(source) && Inside(source, destination)) {
        *failed_name = source;
        return ERROR_INVALID_PARAMETER;
      }
      plan->steps.push_back({source, destination});
    }
    NoteFolderToMake(into_folder ? target : FolderOf(target), plan);
  }
  return 0;
}

}  // namespace

std::string LastPart(const std::string& path) {
  const std::string trimmed = WithoutTrailingSeparators(path);
  const size_t at = trimmed.find_last_of("/\\");
  // The size check keeps "/" from becoming an empty name.
  return at == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(at + 1);
}

LONG PlanOperation(UINT function, const std::vector<std::string>& from, const std::vector<std::string>& to,
                   FILEOP_FLAGS flags, Plan* plan, std::string* failed_name) {
  for (const std::string& name : from) {
    if (name.empty()) return ERROR_INVALID_PARAMETER;
  }
  switch (function) {
    case FO_COPY:
    case FO_MOVE: return PlanTransfer(from, to, flags, plan, failed_name);
    case FO_RENAME:
      if (from.size() != 1 || to.size() != 1 || HasWildcard(from[0]) || to[0].empty()) return ERROR_INVALID_PARAMETER;
      if (!Exists(from[0])) {
        *failed_name = from[0];
        return ERROR_FILE_NOT_FOUND;
      }
      // The target is taken literally: unlike a move, a rename to an existing folder's name does
      // not go inside that folder.
      plan->steps.push_back({WithoutTrailingSeparators(from[0]), WithoutTrailingSeparators(to[0])});
      return 0;
    case FO_DELETE:
      for (const std::string& name : from) {
        std::vector<std::string> sources;
        if (const LONG error = Expand(name, flags, &sources); error != 0) {
          *failed_name = name;
          return error;
        }
        for (std::string& source : sources) plan->steps.push_back({std::move(source), std::string()});
      }
      return 0;
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace fileop
