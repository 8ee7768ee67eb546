// The printers and paper sizes the dialogs offer, and the settings blocks
// that carry a choice between them.
#include <print/printing.h>

#include "printer_info.h"

#include <kernel/codepage.h>
#include <shell/folders.h>

#include <QPageSize>
#include <QPrinterInfo>
#include <QSizeF>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>

namespace print {
namespace {

// Answers which printers and papers exist and packs a choice into movable global blocks. Questions
// about real printers go through System(), which is Qt's printing system or a test's replacement,
// while the PDF printer is handled here without asking it. NewDevMode and NewDevNames build the
// blocks for a printer name, drawing on DefaultPaper and DefaultPdfOutput, and ReadDevNames takes
// the names back out. Strings from Qt are converted to UTF-16 on the way in.
std::u16string FromQt(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// A name longer than 31 characters is cut to leave room for the zero, so the full name is found
// only in the DEVNAMES block.
void CopyName(const std::u16string& name, char16_t (&out)[32]) {
  const size_t n = std::min(name.size(), std::size(out) - 1);
  std::copy_n(name.begin(), n, out);
  out[n] = u'\0';
}

// Portrait sizes in whole millimetres, used for PDF and for a printer that reports no papers.
const std::vector<PaperSize>& OwnPaperSizes() {
  static const std::vector<PaperSize> sizes = {
      {DMPAPER_A4, u"A4", 210, 297},       {DMPAPER_A3, u"A3", 297, 420},       {DMPAPER_A5, u"A5", 148, 210},
      {DMPAPER_B4, u"B4 (JIS)", 257, 364}, {DMPAPER_B5, u"B5 (JIS)", 182, 257}, {DMPAPER_LETTER, u"Letter", 216, 279},
      {DMPAPER_LEGAL, u"Legal", 216, 356},
  };
  return sizes;
}

// Qt's printing system; its paper numbers are the DMPAPER ones.
class QtPrinters : public SystemPrinters {
 public:
  std::vector<std::u16string> Names() override {
    EnsureQtApplication();
    std::vector<std::u16string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(FromQt(name));
    return names;
  }
  std::u16string DefaultName() override {
    EnsureQtApplication();
    return FromQt(QPrinterInfo::defaultPrinterName());
  }
  std::vector<PaperSize> Papers(const std::u16string& printer) override {
    std::vector<PaperSize> papers;
    for (const QPageSize& size : Info(printer).supportedPageSizes()) {
      const QSizeF mm = size.size(QPageSize::Millimeter);
      // The number must fit the short dmPaperSize; sizes without a positive Windows number are
      // left out. Adding 0.5 rounds to whole millimetres, so 215.9 by 279.4 becomes 216 by 279.
      if (size.windowsId() > 0 && size.windowsId() <= SHRT_MAX)
        papers.push_back({static_cast<short>(size.windowsId()), FromQt(size.name()), static_cast<int>(mm.width() + 0.5),
                          static_cast<int>(mm.height() + 0.5)});
    }
    return papers;
  }
  short DefaultPaper(const std::u16string& printer) override {
    const int id = Info(printer).defaultPageSize().windowsId();
    // Zero tells the caller that there is no usable default.
    return id > 0 && id <= SHRT_MAX ? static_cast<short>(id) : 0;
  }

 private:
  // A name Qt does not know gives a null info with no page sizes, which PaperSizes answers with
  // its own list.
  static QPrinterInfo Info(const std::u16string& printer) {
    EnsureQtApplication();
    return QPrinterInfo::printerInfo(QString::fromUtf16(printer.data(), static_cast<qsizetype>(printer.size())));
  }
};

// Not owned: the object must stay alive until the pointer is set back to null.
std::atomic<SystemPrinters*> g_test_printers{nullptr};

SystemPrinters& System() {
  static QtPrinters qt;
  SystemPrinters* test = g_test_printers.load();
  return test ? *test : qt;
}

}  // namespace

void SetSystemPrintersForTesting(SystemPrinters* printers) { g_test_printers.store(printers); }

std::vector<PaperSize> PaperSizes(const std::u16string& printer) {
  std::vector<PaperSize> papers;
  if (printer != kPdfPrinterName) papers = System().Papers(printer);
  // The result is never empty, which DefaultPaper relies on when it takes the first entry.
  return papers.empty() ? OwnPaperSizes() : papers;
}

short DefaultPaper(const std::u16string& printer) {
  const std::vector<PaperSize> papers = PaperSizes(printer);
  const auto takes = [&](short id) {
    return std::any_of(papers.begin(), papers.end(), [&](const PaperSize& paper) { return paper.id == id; });
  };
  const short driver = printer == kPdfPrinterName ? 0 : System().DefaultPaper(printer);
  // The driver's default counts only if the list offers it. Next comes A4, then the first entry: a
  // printer with just A5 and B5 and no default of its own gets A5.
  if (driver != 0 && takes(driver)) return driver;
  return takes(DMPAPER_A4) ? DMPAPER_A4 : papers.front().id;
}

std::vector<std::u16string> PrinterNames() {
  std::vector<std::u16string> names = System().Names();
  // Added last and unconditionally, so there is a printer to choose even when the system has none.
  names.emplace_back(kPdfPrinterName);
  return names;
}

std::u16string DefaultPrinterName() {
  const std::u16string name = System().DefaultName();
  return name.empty() ? std::u16string(kPdfPrinterName) : name;
}

std::u16string DefaultPdfOutput() {
  const std::filesystem::path folder = shell::DocumentsFolder();
  std::filesystem::path file = folder / "ZendraNet.pdf";
  // Takes the first free name: with the plain name and (2) both present, the result is (3).
  // Nothing is created here, so two calls before a file is written give the same name.
  for (int n = 2; std::filesystem::exists(file); ++n) file = folder / ("ZendraNet (" + std::to_string(n) + ").pdf");
  return kernel::Utf8ToUtf16Lossy(file.string());
}

HGLOBAL NewDevMode(const std::u16string& printer) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEW));
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(block));
  if (mode == nullptr) return nullptr;
  CopyName(printer, mode->dmDeviceName);
  mode->dmSize = sizeof(DEVMODEW);
  // Marks the three settings filled in below; CreateDCW ignores a setting whose bit is not set.
  mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
  mode->dmOrientation = DMORIENT_PORTRAIT;
  mode->dmPaperSize = DefaultPaper(printer);
  mode->dmPrintQuality = kDefaultDpi;
  GlobalUnlock(block);
  // The caller owns the unlocked block and frees it with GlobalFree.
  return block;
}

HGLOBAL NewDevNames(const std::u16string& printer, bool is_default) {
  const std::u16string output = printer == kPdfPrinterName ? DefaultPdfOutput() : std::u16string();
  const std::u16string driver = u"winspool";
  // The header, then driver, device and output, each ended by a zero.
  const size_t header = sizeof(DEVNAMES) / sizeof(char16_t);
  // Offsets count characters from the start of the block. The header takes 4, so the driver starts
  // at 4, the device at 4 + 8 + 1 = 13, and after a three-letter device the output starts at 17.
  const size_t chars = header + driver.size() + 1 + printer.size() + 1 + output.size() + 1;
  // The offsets are WORDs and could not reach text further in.
  if (chars > 0xFFFF) return nullptr;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, chars * sizeof(char16_t));
  auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
  if (names == nullptr) return nullptr;
  char16_t* text = reinterpret_cast<char16_t*>(names);
  size_t at = header;
  const auto put = [&](const std::u16string& value, WORD* offset) {
    *offset = static_cast<WORD>(at);
    std::copy(value.begin(), value.end(), text + at);
    at += value.size() + 1;
  };
  put(driver, &names->wDriverOffset);
  put(printer, &names->wDeviceOffset);
  put(output, &names->wOutputOffset);
  names->wDefault = is_default ? DN_DEFAULTPRN : 0;
  GlobalUnlock(block);
  return block;
}

DeviceNames ReadDevNames(HGLOBAL dev_names) {
  DeviceNames result;
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dev_names));
  // The block's real size bounds every read, so offsets from another program's block cannot lead
  // outside it.
  const size_t chars = GlobalSize(dev_names) / sizeof(char16_t);
  if (names == nullptr || chars * sizeof(char16_t) < sizeof(DEVNAMES)) return result;
  const char16_t* text = reinterpret_cast<const char16_t*>(names);
  // Each text must end inside the block.
  const auto read = [&](WORD offset) {
    if (offset >= chars) return std::u16string();
    const char16_t* begin = text + offset;
    const char16_t* end = std::find(begin, text + chars, u'\0');
    // A text with no zero before the end of the block is read as empty, not as a cut-off name.
    return end == text + chars ? std::u16string() : std::u16string(begin, end);
  };
  result.driver = read(names->wDriverOffset);
  result.device = read(names->wDeviceOffset);
  result.output = read(names->wOutputOffset);
  GlobalUnlock(dev_names);
  return result;
}

}  // namespace print
