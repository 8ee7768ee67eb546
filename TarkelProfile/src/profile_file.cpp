#include "profile_file.h"

#include <kernel/unique_fd.h>
#include <xml/client.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
// (not read-only) can be written.
FileState StateOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileState::kMissing : FileState::kOther;
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) ? FileState::kWritable : FileState::kOther;
}

// Makes sure the file exists and no one but its owner has access before the
// save replaces it, which keeps the mode (a read-only file stays read-only).
bool PrepareOwnerOnly(const std::string& path, bool* created) {
  *created = false;
  if (kernel::UniqueFd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600))) {
    *created = true;
    return true;
  }
  struct stat st;
  if (errno != EEXIST || stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), st.st_mode & 0700) == 0;
}

}  // namespace

HRESULT ReadProfileValues(const std::string& path, std::span<const char* const> elements,
                          std::vector<std::optional<std::u16string>>* texts) {
  texts->assign(elements.size(), std::nullopt);
  com::ComPtr<IXMLDOMDocument> doc;
  HRESULT hr = zn_xml::CreateDocument(&doc);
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
  HRESULT hr = zn_xml::CreateDocument(&doc);
  if (FAILED(hr)) return hr;
  FileState state = StateOf(path);
  if (state == FileState::kOther) return E_FAIL;
  bool unreadable = state == FileState::kWritable && !Load(doc.Get(), path);
  for (const ProfileValue& value : values) {
    hr = SetValue(doc.Get(), value.element, value.text);
    if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_FAIL;
  }

  const std::string kept = path + ".bad";
  if (unreadable && rename(path.c_str(), kept.c_str()) != 0) return E_FAIL;
  bool created = false;
  hr = access == FileAccess::kOwnerOnly && !PrepareOwnerOnly(path, &created) ? E_FAIL : Save(doc.Get(), path);
  if (hr != S_OK) {
    if (created) unlink(path.c_str());
    if (unreadable) rename(kept.c_str(), path.c_str());
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace tarkel_profile
