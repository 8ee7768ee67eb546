/*
 * Converts between a small XML file of three whole numbers and the values a map uses. Reading
 * keeps each number optional, so a caller can tell a file that did not load from one that loaded
 * with gaps; the command-line reader builds on that and takes only a complete set. Writing builds
 * the document in memory, saves it under a temporary name in the destination's folder and then
 * moves it, so the destination name appears only once the save has succeeded.
 */
#include <map_shortcut/map_shortcut.h>

#include <xml/client.h>

#include <automation/bstr.h>
#include <com/guarded.h>
#include <kernel/error.h>
#include <kernel/file.h>

#include <cstdio>
#include <random>

namespace map_shortcut {
namespace {

using automation::Bstr;

// Read spells this name again in its query, so the two must change together.
constexpr const char16_t* kRoot = u"MapShortcut";
constexpr const char16_t* kLongitude = u"Longitude";
constexpr const char16_t* kLatitude = u"Latitude";
constexpr const char16_t* kRealScale = u"RealScale";

// A search without a match answers S_FALSE, which FAILED would let through, hence the test against
// S_OK. The bare name matches direct children of `root` only, the first one if there are several.
std::optional<int32_t> NumberOf(IXMLDOMNode* root, const char16_t* name) {
  com::ComPtr<IXMLDOMNode> element;
  if (root->selectSingleNode(Bstr(name).Get(), element.GetAddressOf()) != S_OK || !element) return std::nullopt;
  Bstr text;
  if (FAILED(element->get_text(text.ReleaseAndGetAddressOf()))) return std::nullopt;
  return ParseNumber(text.View());
}

HRESULT AppendNumber(IXMLDOMDocument* doc, IXMLDOMNode* parent, const char16_t* name, int32_t value) {
  com::ComPtr<IXMLDOMElement> element;
  HRESULT hr = doc->createElement(Bstr(name).Get(), element.GetAddressOf());
  if (FAILED(hr)) return hr;
  hr = element->put_text(Bstr::FromUtf8(std::to_string(value)).Get());
  if (FAILED(hr)) return hr;
  com::ComPtr<IXMLDOMNode> appended;
  return parent->appendChild(element.Get(), appended.GetAddressOf());
}

HRESULT Build(IXMLDOMDocument* doc, const Place& place) {
  com::ComPtr<IXMLDOMElement> root;
  HRESULT hr = doc->createElement(Bstr(kRoot).Get(), root.GetAddressOf());
  if (FAILED(hr)) return hr;
  com::ComPtr<IXMLDOMNode> appended;
  hr = doc->appendChild(root.Get(), appended.GetAddressOf());
  if (FAILED(hr)) return hr;
  for (const auto& [name, value] : {std::pair{kLongitude, place.longitude}, std::pair{kLatitude, place.latitude},
                                    std::pair{kRealScale, place.real_scale}}) {
    hr = AppendNumber(doc, root.Get(), name, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// A name beside `path` for the file being written: hidden, not a shortcut
// (so no listing takes it for one), and unlikely to exist.
std::string TemporaryPathBeside(const std::string& path) {
  // The separator stays with the folder: "maps/Home.llx" gives "maps/", and a bare "Home.llx"
  // gives an empty folder.
  size_t slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::random_device random;
  // Each draw gives 32 bits; the cast comes first because shifting a 32-bit value by 32 is
  // undefined.
  unsigned long long tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
  char name[40];
  std::snprintf(name, sizeof name, ".llx-%016llx.tmp", tag);
  return folder + name;
}

// Call this directly after the failing call, before another one replaces the last error. A last
// error of zero would convert to S_OK and report success.
HRESULT LastErrorResult() {
  DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

std::optional<Fields> Read(const std::string& path) {
  com::ComPtr<IXMLDOMDocument> doc;
  if (FAILED(zn_xml::CreateSettingsDocument(&doc))) return std::nullopt;
  Bstr text = Bstr::FromUtf8(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Text that does not parse can answer S_FALSE, which is no FAILED code, so the flag is checked
  // as well.
  if (FAILED(doc->load(zn_xml::PathVariant(text), &loaded)) || loaded != VARIANT_TRUE) return std::nullopt;
  Fields fields;
  com::ComPtr<IXMLDOMNode> root;
  if (doc->selectSingleNode(Bstr(u"/MapShortcut").Get(), root.GetAddressOf()) != S_OK || !root) return fields;
  fields.longitude = NumberOf(root.Get(), kLongitude);
  fields.latitude = NumberOf(root.Get(), kLatitude);
  fields.real_scale = NumberOf(root.Get(), kRealScale);
  return fields;
}

std::optional<Place> ReadCommandLinePath(std::string_view command_text) {
  std::string path;
  for (char c : command_text)
    if (c != '"') path += c;
  // The length is counted after the quotes are gone.
  if (path.empty() || path.size() > kMaxCommandPath) return std::nullopt;
  const auto fields = Read(path);
  if (!fields || !fields->longitude || !fields->latitude || !fields->real_scale) return std::nullopt;
  return Place{*fields->longitude, *fields->latitude, *fields->real_scale};
}

HRESULT WriteNew(const std::string& path, const Place& place) {
  return com::Guarded([&] {
    com::ComPtr<IXMLDOMDocument> doc;
    HRESULT hr = zn_xml::CreateDocument(&doc);
    if (FAILED(hr)) return hr;
    hr = Build(doc.Get(), place);
    if (FAILED(hr)) return hr;
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

    const std::string temporary = TemporaryPathBeside(path);
    Bstr temporary_text = Bstr::FromUtf8(temporary);
    hr = doc->save(zn_xml::PathVariant(temporary_text));
    if (hr == S_FALSE) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    // The move refuses an existing destination, even one that appeared
    // since the check above.
    if (!MoveFile(temporary.c_str(), path.c_str())) {
      // The error is taken before DeleteFile, which can overwrite it.
      hr = LastErrorResult();
      DeleteFile(temporary.c_str());
      return hr;
    }
    return S_OK;
  });
}

}  // namespace map_shortcut
