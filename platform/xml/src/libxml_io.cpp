#include "libxml_io.h"

#include <kernel/regular_file.h>
#include <kernel/replace_file.h>
#include <kernel/unique_fd.h>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace zn_xml {
namespace {

// Files declared "Shift_JIS" come from Windows, where that name means code
// page 932 (with the NEC and IBM extensions); read and write them as such.
constexpr const char* kShiftJisNames[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS", "MS_KANJI", "CSSHIFTJIS"};

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    for (const char* name : kShiftJisNames) xmlAddEncodingAlias("CP932", name);
  });
}

// A document type declaration ends the parse at once.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The encoding named in a leading XML declaration that the parser accepted.
std::optional<std::string> DeclaredEncoding(std::string_view text) {
  size_t end = text.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view decl = text.substr(0, end);
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  size_t quote = decl.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return std::nullopt;
  size_t close = decl.find(decl[quote], quote + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(decl.substr(quote + 1, close - quote - 1));
}

struct ContextDeleter {
  void operator()(xmlParserCtxtPtr c) const { xmlFreeParserCtxt(c); }
};

int WriteToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(len));
  return len;
}

// A new file beside `path`, created with the usual mode under the umask.
kernel::UniqueFd CreateTemporary(const std::string& path, std::string* temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    kernel::UniqueFd fd(open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd || errno != EEXIST) return fd;
  }
  return kernel::UniqueFd();
}

}  // namespace

xmlDocPtr ParseDocument(std::string_view bytes, bool utf8_text, const DocumentLimits& limits) {
  InitLibxml();
  if (!WithinLimits(bytes, limits)) return nullptr;
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context) return nullptr;
  context->sax->internalSubset = RefuseDoctype;
  xmlDocPtr doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                    utf8_text ? "UTF-8" : nullptr, kParseOptions);
  if (!doc) return nullptr;
  if (!context->wellFormed || context->errNo != XML_ERR_OK || !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  if (utf8_text) {
    // The forced encoding replaced the declared one; keep the declared one.
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = nullptr;
    if (doc->standalone != -1) {
      if (auto declared = DeclaredEncoding(bytes)) doc->encoding = xmlStrdup(BAD_CAST declared->c_str());
    }
  }
  return doc;
}

std::optional<std::string> ReadDocumentFile(const std::string& path, size_t max_bytes) {
  // Documents are opened by the paths users give, so a link is followed.
  std::string bytes;
  if (!kernel::ReadRegularFile(path.c_str(), max_bytes, &bytes, kernel::Links::kFollow)) return std::nullopt;
  return bytes;
}

std::optional<std::string> SerializeDocument(xmlDocPtr doc) {
  InitLibxml();
  std::string out;
  const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
  int options = XML_SAVE_FORMAT | (doc->standalone == -1 ? XML_SAVE_NO_DECL : 0);
  xmlSaveCtxtPtr save = xmlSaveToIO(WriteToString, nullptr, &out, encoding, options);
  if (!save) return std::nullopt;
  long written = xmlSaveDoc(save, doc);
  if (xmlSaveClose(save) < 0 || written < 0) return std::nullopt;
  return out;
}

HRESULT WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return E_INVALIDARG;
  // A file without the owner's write permission is read-only: it is not replaced.
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !(st.st_mode & S_IWUSR)) return E_ACCESSDENIED;
  std::string temporary;
  kernel::UniqueFd fd = CreateTemporary(path, &temporary);
  if (!fd) return E_FAIL;
  // A replaced file keeps its mode.
  if (exists && fchmod(fd.get(), st.st_mode & 07777) != 0) {
    fd.reset();
    unlink(temporary.c_str());
    return E_FAIL;
  }
  return kernel::ReplaceFileWith(std::move(fd), temporary, path, bytes) ? S_OK : E_FAIL;
}

}  // namespace zn_xml
