// What one file operation will do: each source with its target, found from
// the name lists before anything is touched.
#pragma once

#include <fileop/file_operation.h>

#include <string>
#include <vector>

namespace fileop {

struct Step {
  std::string source;
  std::string target;  // empty for a delete
};

struct Plan {
  std::vector<Step> steps;
  // A target folder (or a target's parent) that does not exist yet and is
  // made before the first step; empty when every one exists.
  std::string folder_to_make;
};

// The last part of a path, trailing separators ignored.
std::string LastPart(const std::string& path);

// 0, or the error that stops the operation before it starts; `failed_name`
// then names the source or target at fault.
LONG PlanOperation(UINT function, const std::vector<std::string>& from, const std::vector<std::string>& to,
                   FILEOP_FLAGS flags, Plan* plan, std::string* failed_name);

}  // namespace fileop
