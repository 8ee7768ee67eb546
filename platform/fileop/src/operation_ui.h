// What a file operation shows the user, each part only where its flags ask
// for it: the questions before replacing, deleting or making a folder, the
// error box, and the progress window.
#pragma once

#include "operation_plan.h"
#include "progress_window.h"
#include "tree.h"

#include <memory>
#include <string>

namespace fileop {

class OperationUi {
 public:
  OperationUi(HWND owner, UINT function, FILEOP_FLAGS flags, const char* title);

  Answer ConfirmReplace(const std::string& target);
  bool ConfirmMakeFolder(const std::string& folder);
  bool ConfirmDelete(const Plan& plan);
  void ShowError(const std::string& name, LONG error);
  // false once the user cancelled.
  bool Progress(size_t done, size_t total, const std::string& name);

 private:
  bool Asks() const;

  HWND owner_;
  UINT function_;
  FILEOP_FLAGS flags_;
  std::u16string title_;
  std::unique_ptr<ProgressWindow> progress_;
};

}  // namespace fileop
