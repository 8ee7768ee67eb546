/*
 * Carries a request from its name lists to the finished operation. The lists are turned into a
 * plan of steps, the user is asked about deletion or a new folder, and RunStep then does the steps
 * in order. OperationUi serves all stages: questions, error boxes and progress. The first error or
 * cancellation ends the run, and steps already done are not undone here.
 */
#include <fileop/file_operation.h>

#include "name_list.h"
#include "operation_plan.h"
#include "operation_ui.h"
#include "tree.h"

#include <kernel/error.h>
#include <kernel/file.h>

#include <filesystem>
#include <system_error>

namespace {

using fileop::Answer;
using fileop::OperationUi;
using fileop::Plan;
using fileop::TreeCallbacks;
using fileop::TreeResult;

TreeResult RunStep(UINT function, FILEOP_FLAGS flags, const fileop::Step& step, const TreeCallbacks& callbacks) {
  switch (function) {
    case FO_COPY: return fileop::CopyItem(step.source, step.target, callbacks);
    case FO_MOVE: return fileop::MoveItem(step.source, step.target, callbacks);
    case FO_RENAME: {
      if (!callbacks.keep_going(step.source)) return {ERROR_CANCELLED, step.source};
      // With no flags, MoveFileEx does not replace an existing target, so a rename onto a taken
      // name fails.
      if (MoveFileEx(step.source.c_str(), step.target.c_str(), 0)) return {};
      return {static_cast<LONG>(GetLastError()), step.source};
    }
    // Any code without a case of its own ends in deletion, so a new operation needs its case
    // above.
    default:
      return (flags & FOF_ALLOWUNDO) ? fileop::TrashItem(step.source, callbacks)
                                     : fileop::DeleteItem(step.source, callbacks);
  }
}

}  // namespace

int SHFileOperationA(SHFILEOPSTRUCTA* operation) {
  if (operation == nullptr) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  operation->hNameMappings = nullptr;
  const UINT function = operation->wFunc;
  const FILEOP_FLAGS flags = operation->fFlags;
  OperationUi ui(operation->hwnd, function, flags, operation->lpszProgressTitle);

  const auto from = fileop::ReadNameList(operation->pFrom, kMaxNameListBytes);
  const auto to = fileop::ReadNameList(operation->pTo, kMaxNameListBytes);
  // A null list reads as an empty one, so a delete may leave pTo null, while a null pFrom is
  // refused. A list with no end within the limit has no value.
  if (!from || !to || from->empty()) return ERROR_INVALID_PARAMETER;

  Plan plan;
  std::string failed_name;
  if (const LONG error = fileop::PlanOperation(function, *from, *to, flags, &plan, &failed_name); error != 0) {
    // Falls back to the first source when the plan names no culprit; from was checked above not to
    // be empty.
    ui.ShowError(failed_name.empty() ? from->front() : failed_name, error);
    return error;
  }
  const auto cancel = [&] {
    operation->fAnyOperationsAborted = TRUE;
    return ERROR_CANCELLED;
  };
  if (function == FO_DELETE && !ui.ConfirmDelete(plan)) return cancel();
  if (!plan.folder_to_make.empty()) {
    if (!ui.ConfirmMakeFolder(plan.folder_to_make)) return cancel();
    std::error_code error;
    std::filesystem::create_directories(plan.folder_to_make, error);
    if (error) {
      ui.ShowError(plan.folder_to_make, ERROR_PATH_NOT_FOUND);
      return ERROR_PATH_NOT_FOUND;
    }
  }

  size_t done = 0;
  TreeCallbacks callbacks;
  callbacks.flags = flags;
  callbacks.replace = [&](const std::string& target) { return ui.ConfirmReplace(target); };
  // Captures done by reference, so each call shows the current count.
  callbacks.keep_going = [&](const std::string& name) { return ui.Progress(done, plan.steps.size(), name); };
  for (const fileop::Step& step : plan.steps) {
    const TreeResult result = RunStep(function, flags, step, callbacks);
    if (result.error == ERROR_CANCELLED) return cancel();
    if (result.error != 0) {
      ui.ShowError(result.name, result.error);
      return result.error;
    }
    ++done;
  }
  // Shows the full count; the answer is ignored because nothing is left to cancel.
  if (!plan.steps.empty()) ui.Progress(done, plan.steps.size(), std::string());
  return 0;
}
