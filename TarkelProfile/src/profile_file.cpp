#include "profile_file.h"

#include <kernel/regular_file.h>
#include <kernel/unique_fd.h>
#include <xml/client.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tarkel_profile {
namespace {

using automation::Bstr;

bool Load(IXMLDOMDocument* doc, const std::string& path) {
  Bstr name = Bstr::FromUtf8(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  return SUCCEEDED(doc->load(zn_xml::PathVariant(name), &loaded)) && loaded == VARIANT_TRUE;
}

HRESULT Save(IXMLDOMDocument* doc, const std::string& path) {
  Bstr name = Bstr::FromUtf8(path);
  return doc->save(zn_xml::PathVariant(name));
}

com::ComPtr<IXMLDOMNode> SelectChild(IXMLDOMNode* context, std::string_view path) {
  com::ComPtr<IXMLDOMNode> node;
  context->selectSingleNode(Bstr::FromUtf8(path).Get(), node.ReleaseAndGetAddressOf());
  return node;
}

// Sets the text of the element at `path`; when it does not exist, walks the
// path from the document, creating each missing element under the one before,
// and always creating the last one.
HRESULT SetValue(IXMLDOMDocument* doc, std::string_view path, const std::u16string& text) {
  Bstr value(text);
  if (com::ComPtr<IXMLDOMNode> node = SelectChild(doc, path)) return node->put_text(value.Get());
  com::ComPtr<IXMLDOMNode> current(doc);
  std::string_view rest = path.substr(1);
  while (true) {
    size_t slash = rest.find('/');
    std::string_view step = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    com::ComPtr<IXMLDOMNode> next = last ? nullptr : SelectChild(current.Get(), step);
    if (!next) {
      com::ComPtr<IXMLDOMElement> created;
      HRESULT hr = doc->createElement(Bstr::FromUtf8(step).Get(), created.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
      hr = current->appendChild(created.Get(), nullptr);
      if (FAILED(hr)) return E_FAIL;  // another root element is in place
      next = created;
    }
    current = next;
    if (last) return current->put_text(value.Get());
    rest.remove_prefix(slash + 1);
  }
}

enum class FileState { kMissing, kWritable, kOther };

// Only a missing file or a regular file with the owner's write permission
// (not read-only) can be written. An owner-only file is looked at through a
// descriptor of its own (a symbolic link is not followed, a FIFO not waited
// on) and narrowed to its owner through that descriptor before anything else
// happens to it, so that a kept copy of it is private as well.
FileState StateOf(const std::string& path, FileAccess access) {
  struct stat st;
  if (access == FileAccess::kUsual) {
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileState::kMissing : FileState::kOther;
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) ? FileState::kWritable : FileState::kOther;
  }
  const kernel::UniqueFd fd = kernel::OpenRegularFile(path.c_str(), O_RDONLY);
  if (!fd) return errno == ENOENT ? FileState::kMissing : FileState::kOther;
  if (fstat(fd.get(), &st) != 0 || !(st.st_mode & S_IWUSR)) return FileState::kOther;
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), st.st_mode & 0700) != 0) return FileState::kOther;
  return FileState::kWritable;
}

// Moves the file at `path` to the first free name of "<path>.bad",
// "<path>.bad.1", "<path>.bad.2", ..., never over an earlier copy. The name
// it got; nullopt when the move fails.
std::optional<std::string> SetAside(const std::string& path) {
  for (unsigned n = 0;; ++n) {
    const std::string kept = path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
    if (errno != EEXIST) return std::nullopt;
  }
}

}  // namespace

HRESULT ReadProfileValues(const std::string& path, std::span<const char* const> elements,
                          std::vector<std::optional<std::u16string>>* texts) {
  texts->assign(elements.size(), std::nullopt);
  com::ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = zn_xml::CreateSettingsDocument(&doc);
  if (FAILED(hr)) return hr;
  if (!Load(doc.Get(), path)) return S_FALSE;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (com::ComPtr<IXMLDOMNode> node = SelectChild(doc.Get(), elements[i])) {
      Bstr text;
      if (SUCCEEDED(node->get_text(text.ReleaseAndGetAddressOf()))) (*texts)[i] = std::u16string(text.View());
    }
  }
  return S_OK;
}

std::optional<std::u16string> ReadProfileValue(const std::string& path, const char* element) {
  std::vector<std::optional<std::u16string>> texts;
  const char* const elements[] = {element};
  ReadProfileValues(path, elements, &texts);
  return texts[0];
}

HRESULT WriteProfileValues(const std::string& path, std::span<const ProfileValue> values, FileAccess access) {
  com::ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = zn_xml::CreateSettingsDocument(&doc);
  if (FAILED(hr)) return hr;
  const FileState state = StateOf(path, access);
  if (state == FileState::kOther) return E_FAIL;
  const bool unreadable = state == FileState::kWritable && !Load(doc.Get(), path);
  for (const ProfileValue& value : values) {
    hr = SetValue(doc.Get(), value.element, value.text);
    if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_FAIL;
  }

  // A file that does not load (broken, or beyond what a settings file may
  // hold) is kept, under a name of its own, before anything is written.
  std::optional<std::string> kept;
  if (unreadable && !(kept = SetAside(path))) return E_FAIL;
  // The save keeps the mode of the file it replaces: an owner-only file that
  // does not exist yet is created empty, for the owner only, first.
  bool created = false;
  if (access == FileAccess::kOwnerOnly && (state == FileState::kMissing || kept)) {
    created = static_cast<bool>(kernel::OpenRegularFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!created) hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = Save(doc.Get(), path);
  if (hr != S_OK) {
    if (created) unlink(path.c_str());
    if (kept) rename(kept->c_str(), path.c_str());
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace tarkel_profile
