// Printers and printing: the printers the computer offers (the system's and
// a built-in one that writes PDF files), their settings as the print dialogs
// pass them (DEVMODE and DEVNAMES blocks), and printer DCs.
//
// A printer DC draws each page on a page DC of the drawing layer at the
// printer's resolution (gdi::CreatePrinterPageDC: GetDeviceCaps answers as
// the printer); EndPage hands the finished page to the printer, or to the
// PDF file the DC's output names. The abort procedure runs before a page is
// handed over; when it answers FALSE the job is abandoned and nothing comes
// out (a PDF file begun is removed).
#pragma once

#include <gdi/types.h>
#include <kernel/local_memory.h>

#include <string>
#include <vector>

// The name of the built-in printer that writes PDF files.
inline constexpr char16_t kPdfPrinterName[] = u"PDF";

inline constexpr DWORD DM_ORIENTATION = 0x1;
inline constexpr DWORD DM_PAPERSIZE = 0x2;
inline constexpr DWORD DM_PRINTQUALITY = 0x400;
inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;
inline constexpr short DMPAPER_LETTER = 1;
inline constexpr short DMPAPER_LEGAL = 5;
inline constexpr short DMPAPER_A3 = 8;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr short DMPAPER_A5 = 11;
inline constexpr short DMPAPER_B4 = 12;  // JIS
inline constexpr short DMPAPER_B5 = 13;  // JIS

struct DEVMODEW {
  char16_t dmDeviceName[32];
  WORD dmSize;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPrintQuality;  // dots per inch
};

// Followed in its block by the zero-ended texts the offsets (in characters
// from the block's start) point at.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;  // DN_DEFAULTPRN when these are the default printer's
};
inline constexpr WORD DN_DEFAULTPRN = 0x1;

namespace print {

struct PaperSize {
  short id;  // DMPAPER_*
  std::u16string name;
  int width_mm;  // in portrait
  int height_mm;
};

// What the system tells of its printers: Qt's printing system, unless a test
// gives its own (SetSystemPrintersForTesting).
class SystemPrinters {
 public:
  virtual ~SystemPrinters() = default;
  virtual std::vector<std::u16string> Names() = 0;
  // Empty when the system has no default printer.
  virtual std::u16string DefaultName() = 0;
  // The papers the printer's driver offers, those with a paper number.
  virtual std::vector<PaperSize> Papers(const std::u16string& printer) = 0;
  // The driver's default paper; 0 when it tells none.
  virtual short DefaultPaper(const std::u16string& printer) = 0;
};
// Replaces what the system tells (null: the system's own again).
void SetSystemPrintersForTesting(SystemPrinters* printers);

// The paper sizes a printer takes: a system printer's as its driver offers
// them, the PDF printer's (and those of a printer that offers none) from a
// list of its own: A4, A3, A5, B4 and B5 (JIS), Letter, Legal.
std::vector<PaperSize> PaperSizes(const std::u16string& printer);
// The paper a printer starts with: its driver's default when it takes it,
// else A4 when it takes it, else the first it takes.
short DefaultPaper(const std::u16string& printer);

// The system's printers, then the PDF printer.
std::vector<std::u16string> PrinterNames();
// The system's default printer, else the PDF printer.
std::u16string DefaultPrinterName();
// Where the PDF printer writes when nothing else is named: "ZendraNet.pdf"
// in the user's documents folder, with " (2)" ... before ".pdf" when taken.
std::u16string DefaultPdfOutput();

// Blocks for a printer's settings: A4 portrait at 300 dpi, and the printer's
// name with, for the PDF printer, its default output. The caller frees them
// with GlobalFree.
HGLOBAL NewDevMode(const std::u16string& printer);
HGLOBAL NewDevNames(const std::u16string& printer, bool is_default);
// The three texts of a DEVNAMES block (driver, device, output); empty ones
// for a block that does not hold them.
struct DeviceNames {
  std::u16string driver;
  std::u16string device;
  std::u16string output;
};
DeviceNames ReadDevNames(HGLOBAL dev_names);

}  // namespace print

struct DOCINFOW {
  int cbSize;
  const char16_t* lpszDocName;
  const char16_t* lpszOutput;  // overrides the DC's output when given
  const char16_t* lpszDatatype;
  DWORD fwType;
};

using ABORTPROC = BOOL (*)(HDC dc, int error);
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;

// A DC of the printer `device` with the settings `mode` (null: A4 portrait
// at 300 dpi); `output` is the file the PDF printer writes (null: its
// default). 0 for an unknown printer or unusable settings.
HDC CreateDCW(const char16_t* driver, const char16_t* device, const char16_t* output, const DEVMODEW* mode);
// The job's number (> 0), or SP_ERROR.
int StartDocW(HDC dc, const DOCINFOW* info);
// Clears the page to white. > 0, or SP_ERROR.
int StartPage(HDC dc);
// Hands the page over; SP_APPABORT when the abort procedure abandoned the job.
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC procedure);
