/*
 * Decides from the operation's flags which questions and errors reach the user, and words them
 * from the function and error codes. Each confirmation answers itself with yes when the flags
 * suppress it, so a caller can ask without checking flags first. Texts are built in UTF-8 and
 * widened just before they are shown. The progress window appears with the first progress report
 * that is not silent and is then reused until this object is destroyed.
 */
#include "operation_ui.h"

#include <kernel/codepage.h>
#include <kernel/error.h>
#include <user/dialog.h>

#include <algorithm>
#include <iterator>

namespace fileop {
namespace {

// The title is the caption used when the caller gives none; the verb is set into the sentence of
// the error box.
struct OperationTexts {
  UINT function;
  const char* title;
  const char* verb;
};

constexpr OperationTexts kOperationTexts[] = {
    {FO_COPY, "コピー中", "コピー"},
    {FO_MOVE, "移動中", "移動"},
    {FO_DELETE, "削除中", "削除"},
    {FO_RENAME, "名前の変更", "名前を変更"},
};

struct ErrorText {
  LONG error;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "ファイルが見つかりません。"},
    {ERROR_PATH_NOT_FOUND, "フォルダが見つかりません。"},
    {ERROR_ACCESS_DENIED, "アクセスが拒否されました。"},
    {ERROR_SHARING_VIOLATION, "元のファイルと同じです。"},
    {ERROR_FILE_EXISTS, "同じ名前のファイルが既にあります。"},
    {ERROR_ALREADY_EXISTS, "同じ名前のファイルまたはフォルダが既にあります。"},
    {ERROR_DIR_NOT_EMPTY, "フォルダが空ではありません。"},
    {ERROR_DISK_FULL, "ディスクの空き容量が足りません。"},
    {ERROR_NOT_SAME_DEVICE, "別のディスクへは移動できません。"},
    {ERROR_INVALID_PARAMETER, "指定が正しくありません。"},
};

const OperationTexts& TextsOf(UINT function) {
  const auto* found = std::find_if(std::begin(kOperationTexts), std::end(kOperationTexts),
                                   [&](const OperationTexts& texts) { return texts.function == function; });
  // An unknown function code borrows the copy texts, so the result is always a valid reference.
  return found == std::end(kOperationTexts) ? kOperationTexts[0] : *found;
}

std::string ReasonOf(LONG error) {
  for (const ErrorText& known : kErrorTexts) {
    if (known.error == error) return known.text;
  }
  // An error without its own sentence is still shown by its number.
  return "エラー " + std::to_string(error);
}

std::u16string Wide(const std::string& text) { return kernel::Utf8ToUtf16Lossy(text); }

}  // namespace

// Only a null title falls back to the table; an empty one is kept as given.
OperationUi::OperationUi(HWND owner, UINT function, FILEOP_FLAGS flags, const char* title)
    : owner_(owner), function_(function), flags_(flags), title_(Wide(title ? title : TextsOf(function).title)) {}

bool OperationUi::Asks() const { return (flags_ & FOF_NOCONFIRMATION) == 0; }

Answer OperationUi::ConfirmReplace(const std::string& target) {
  if (!Asks()) return Answer::Yes;
  const std::u16string text = Wide("「" + target + "」は既にあります。\n置き換えますか？");
  switch (MessageBoxW(owner_, text.c_str(), title_.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Answer::Yes;
    case IDNO: return Answer::No;
    // Anything but the two answers, such as closing the box, stops the whole operation instead of
    // skipping one file.
    default: return Answer::Cancel;
  }
}

bool OperationUi::ConfirmMakeFolder(const std::string& folder) {
  // Either flag is enough to make the folder without asking.
  if (!Asks() || (flags_ & FOF_NOCONFIRMMKDIR)) return true;
  const std::u16string text = Wide("フォルダ「" + folder + "」はありません。\n作成しますか？");
  return MessageBoxW(owner_, text.c_str(), title_.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool OperationUi::ConfirmDelete(const Plan& plan) {
  if (!Asks() || plan.steps.empty()) return true;
  // Counts plan steps, not the files inside them: a file and a folder of fifty files are "2 個の項目".
  // A single step is named by its last part only.
  const std::string what = plan.steps.size() == 1 ? "「" + LastPart(plan.steps[0].source) + "」"
                                                  : std::to_string(plan.steps.size()) + " 個の項目";
  const std::string how = (flags_ & FOF_ALLOWUNDO) ? "をごみ箱に移しますか？" : "を削除しますか？";
  return MessageBoxW(owner_, Wide(what + how).c_str(), title_.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void OperationUi::ShowError(const std::string& name, LONG error) {
  // Depends on its own flag alone, so turning off confirmations does not hide errors.
  if (flags_ & FOF_NOERRORUI) return;
  const std::string text = "「" + name + "」を" + TextsOf(function_).verb + "できません。\n" + ReasonOf(error);
  MessageBoxW(owner_, Wide(text).c_str(), title_.c_str(), MB_OK | MB_ICONHAND);
}

bool OperationUi::Progress(size_t done, size_t total, const std::string& name) {
  if (flags_ & FOF_SILENT) return true;
  // Created late, so an operation that ends before its first report never shows a window or
  // disables the owner.
  if (!progress_) progress_ = std::make_unique<ProgressWindow>(owner_, title_, (flags_ & FOF_SIMPLEPROGRESS) == 0);
  return progress_->Update(done, total, name);
}

}  // namespace fileop
