// Copying, moving and deleting one file or folder with everything inside,
// asking about existing targets and reporting each file as it goes.
#pragma once

#include <fileop/file_operation.h>

#include <functional>
#include <string>

namespace fileop {

enum class Answer { Yes, No, Cancel };

struct TreeCallbacks {
  FILEOP_FLAGS flags = 0;
  // Whether to replace the existing file `target` (asked unless the flags
  // answer it).
  std::function<Answer(const std::string& target)> replace;
  // Called before each file is handled; false when the user cancelled.
  std::function<bool(const std::string& name)> keep_going;
};

// error 0: done; ERROR_CANCELLED: the user cancelled; otherwise the error
// and the name it happened on.
struct TreeResult {
  LONG error = 0;
  std::string name;
};

TreeResult CopyItem(const std::string& source, const std::string& target, const TreeCallbacks& callbacks);
TreeResult MoveItem(const std::string& source, const std::string& target, const TreeCallbacks& callbacks);
TreeResult DeleteItem(const std::string& path, const TreeCallbacks& callbacks);
// Moves the item into the desktop's trash ($XDG_DATA_HOME/Trash), with the
// record of where it came from that file managers read to restore it.
TreeResult TrashItem(const std::string& path, const TreeCallbacks& callbacks);

// The first of "name (2).ext", "name (3).ext" ... that does not exist.
std::string FreeName(const std::string& path);

}  // namespace fileop
