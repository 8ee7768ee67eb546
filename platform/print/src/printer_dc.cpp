// Printer DCs: a page DC of the drawing layer per printer DC, and the Qt
// printer that takes each finished page.
#include <print/printing.h>

#include "printer_info.h"

#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <kernel/codepage.h>
#include <kernel/error.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace print {
namespace {

// Each printer DC is a bitmap the caller draws on, paired with a Job that holds the Qt printer.
// CreateDCW sets both up and files the Job under the DC's handle; every later call finds it there
// through JobOf, with g_jobs_lock guarding the table only. StartDocW starts the painter, StartPage
// whitens the bitmap, drawing fills it and collects text lines, EndPage copies both to the
// printer, and EndDoc closes the output. Pages are accepted only between StartDocW and EndDoc, and
// deleting the DC abandons whatever is still running.
struct Job {
  std::unique_ptr<QPrinter> printer;
  // Declared after the printer, so it is destroyed first; a painter must not outlive the device it
  // paints on.
  QPainter painter;
  bool pdf = false;
  std::u16string output;
  gdi::PrinterPage page;
  std::vector<gdi::PrintedText> texts;  // of the page being drawn
  ABORTPROC abort_procedure = nullptr;
  bool started = false;
  // Pages finished by EndPage in the current document; StartPage asks the printer for a new sheet
  // only once this is above zero.
  int pages = 0;
};

std::mutex g_jobs_lock;
// The map is allocated once and not destroyed at exit, so a DC deleted during shutdown still finds
// a valid table. Callers hold g_jobs_lock.
std::map<HDC, std::shared_ptr<Job>>& Jobs() {
  static auto* jobs = new std::map<HDC, std::shared_ptr<Job>>;
  return *jobs;
}

// The returned reference keeps the job alive for the length of a call, even if the DC is deleted
// meanwhile. An unknown handle gives null.
std::shared_ptr<Job> JobOf(HDC dc) {
  std::lock_guard guard(g_jobs_lock);
  const auto found = Jobs().find(dc);
  return found == Jobs().end() ? nullptr : found->second;
}

QString ToQt(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's paper numbers are the DMPAPER ones; A4 for one it does not know.
QPageSize::PageSizeId QtPaper(short paper) {
  const QPageSize::PageSizeId id = QPageSize::id(paper);
  return id == QPageSize::Custom ? QPageSize::A4 : id;
}

// Ends a job that will not finish: nothing comes out, and a PDF file begun
// is removed.
void Abandon(Job& job) {
  if (job.painter.isActive()) job.painter.end();
  // A document that EndDoc has closed is no longer started, so deleting its DC afterwards leaves
  // the finished PDF in place.
  if (job.started) {
    if (job.pdf) {
      std::error_code ignored;
      std::filesystem::remove(kernel::Utf16ToUtf8Lossy(job.output), ignored);
    } else {
      job.printer->abort();
    }
  }
  job.started = false;
}

// The page's pixels as an image (the page is a bottom-up 24-bit section).
QImage PageImage(HDC dc, const gdi::PrinterPage& page) {
  DIBSECTION section{};
  const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  // Anything but a full DIBSECTION has no pixels to read here; the null image makes EndPage fail.
  if (GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) return QImage();
  QImage image(page.width, page.height, QImage::Format_BGR888);
  const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  for (int y = 0; y < page.height; ++y) {
    // Memory starts with the bottom row: with a height of 3, image row 0 comes from stored row 2.
    // Stored rows are padded to four bytes, so a width of 5 takes 15 bytes of pixels out of a
    // stride of 16, and only the pixels are copied.
    const uint8_t* row = bits + static_cast<size_t>(page.height - 1 - y) * section.dsBm.bmWidthBytes;
    std::memcpy(image.scanLine(y), row, static_cast<size_t>(page.width) * 3);
  }
  return image;
}

// The page's lines of text as invisible text over its picture, each where
// and as wide as it was drawn, so that the output can be searched.
void AddTextLayer(QPainter& painter, const Job& job) {
  painter.save();
  painter.setPen(QColor(0, 0, 0, 0));
  for (const gdi::PrintedText& line : job.texts) {
    QFont font(QStringLiteral("serif"));
    font.setPixelSize(std::max(1, line.height));
    painter.setFont(font);
    const QString text = ToQt(line.text);
    const int natural = QFontMetrics(font, painter.device()).horizontalAdvance(text);
    // Guards the division below, and skips lines that take no width.
    if (natural <= 0 || line.width <= 0) continue;
    painter.save();
    // The painter's origin is the corner of the paper, so the margins are added; drawText places
    // the baseline at its point, hence the ascent.
    painter.translate(job.page.offset_x + line.x, job.page.offset_y + line.y + line.ascent);
    // Stretches only sideways: a line drawn 150 pixels wide that measures 200 in this font is
    // scaled by 0.75.
    painter.scale(static_cast<double>(line.width) / natural, 1.0);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
  }
  painter.restore();
}

}  // namespace

void EnsureQtApplication() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QCoreApplication::instance() != nullptr) return;
    // Text on the page needs Qt's fonts, which need a GUI application; a
    // process without windows has no screen to show one on.
    static int argc = 3;
    // Qt keeps references to argc and argv for as long as the application object lives, so they
    // are static. The count of 3 leaves out the closing null.
    static char name[] = "zendranet-print";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the process
  });
}

}  // namespace print

using print::Job;
using print::JobOf;

HDC CreateDCW(const char16_t*, const char16_t* device, const char16_t* output, const DEVMODEW* mode) {
  if (device == nullptr) return 0;
  print::EnsureQtApplication();
  auto job = std::make_shared<Job>();
  const std::u16string name(device);
  job->pdf = name == kPdfPrinterName;
  if (!job->pdf && !QPrinterInfo::availablePrinterNames().contains(print::ToQt(name))) return 0;
  // A quality is taken as dots per inch only from 72 to 1200. The negative DMRES codes, such as -4
  // for high, therefore end at the default of 300.
  const short dpi =
      mode && (mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality >= 72 && mode->dmPrintQuality <= 1200
          ? mode->dmPrintQuality
          : print::kDefaultDpi;
  const short paper = mode && (mode->dmFields & DM_PAPERSIZE) ? mode->dmPaperSize : DMPAPER_A4;
  const bool landscape = mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE;

  job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& printer = *job->printer;
  if (job->pdf) {
    job->output = output && *output ? std::u16string(output) : print::DefaultPdfOutput();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(print::ToQt(job->output));
  } else {
    printer.setPrinterName(print::ToQt(name));
  }
  printer.setResolution(dpi);
  // Full page puts the painter's origin at the paper's corner rather than the printable area's,
  // which is why EndPage and AddTextLayer add the offsets themselves.
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(print::QtPaper(paper)));
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

  // The paper, and inside it what the printer can reach (all of it for PDF).
  const QPageLayout layout = printer.pageLayout();
  const QRect paper_pixels = layout.fullRectPixels(dpi);
  const QMarginsF edges = job->pdf ? QMarginsF() : layout.minimumMargins();
  // Margins come in the layout's own unit: at 300 dpi, 5 mm gives 59 pixels and 18 points give 75.
  const double per_unit = dpi / (layout.units() == QPageLayout::Millimeter ? 25.4 : 72.0);
  const auto pixels = [&](double v) { return static_cast<int>(v * per_unit + 0.5); };
  gdi::PrinterPage& page = job->page;
  page.dpi_x = page.dpi_y = dpi;
  page.physical_width = paper_pixels.width();
  page.physical_height = paper_pixels.height();
  page.offset_x = pixels(edges.left());
  page.offset_y = pixels(edges.top());
  // The DC covers just the printable part: paper 2480 pixels wide with 59 lost on each side leaves
  // 2362.
  page.width = page.physical_width - page.offset_x - pixels(edges.right());
  page.height = page.physical_height - page.offset_y - pixels(edges.bottom());

  // The DC's deletion ends its job: a job still running is abandoned.
  auto handle = std::make_shared<HDC>(0);
  // The callback needs the handle this very call returns, so it shares a cell that is filled in
  // afterwards. While the cell holds 0, it finds no job and does nothing.
  const HDC dc = gdi::CreatePrinterPageDC(page, [handle] {
    std::shared_ptr<Job> gone;
    {
      std::lock_guard guard(print::g_jobs_lock);
      const auto found = print::Jobs().find(*handle);
      if (found == print::Jobs().end()) return;
      // Moved out under the lock but abandoned after it, so ending a painter or removing a file
      // does not hold up other DCs.
      gone = std::move(found->second);
      print::Jobs().erase(found);
    }
    print::Abandon(*gone);
  });
  if (dc == 0) return 0;
  *handle = dc;
  // A weak reference, so the sink does not keep the job alive once it has left the table.
  const std::weak_ptr<Job> texts_of = job;
  gdi::SetPrintedTextSink(dc, [texts_of](const gdi::PrintedText& line) {
    if (const std::shared_ptr<Job> owner = texts_of.lock()) owner->texts.push_back(line);
  });
  std::lock_guard guard(print::g_jobs_lock);
  print::Jobs()[dc] = std::move(job);
  return dc;
}

int StartDocW(HDC dc, const DOCINFOW* info) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job || job->started) return SP_ERROR;
  if (info && info->lpszDocName) job->printer->setDocName(print::ToQt(info->lpszDocName));
  // The caller's file name replaces the default one for PDF only, and must be set before begin
  // opens the output.
  if (job->pdf && info && info->lpszOutput && *info->lpszOutput) {
    job->output = info->lpszOutput;
    job->printer->setOutputFileName(print::ToQt(job->output));
  }
  // If this fails, started stays false, and a later Abandon removes no file.
  if (!job->painter.begin(job->printer.get())) return SP_ERROR;
  job->started = true;
  job->pages = 0;
  return 1;
}

int StartPage(HDC dc) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job || !job->started) return SP_ERROR;
  // The painter's begin has already opened the first page.
  if (job->pages > 0 && !job->printer->newPage()) return SP_ERROR;
  job->texts.clear();
  const RECT all{0, 0, job->page.width, job->page.height};
  // The same bitmap serves every page, so the previous page's drawing has to be covered.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return 1;
}

int EndPage(HDC dc) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job || !job->started) return SP_ERROR;
  // Asked once for each page, before it reaches the printer; a zero answer drops the whole
  // document, not just this page.
  if (job->abort_procedure && !job->abort_procedure(dc, 0)) {
    print::Abandon(*job);
    return SP_APPABORT;
  }
  const QImage image = print::PageImage(dc, job->page);
  if (image.isNull()) return SP_ERROR;
  // The target is as large as the image, so one DC pixel becomes one printer pixel.
  job->painter.drawImage(QRect(job->page.offset_x, job->page.offset_y, job->page.width, job->page.height), image);
  print::AddTextLayer(job->painter, *job);
  ++job->pages;
  return 1;
}

int EndDoc(HDC dc) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job || !job->started) return SP_ERROR;
  // Cleared first, so that even when end fails, deleting the DC does not treat the document as
  // unfinished.
  job->started = false;
  return job->painter.end() ? 1 : SP_ERROR;
}

// Succeeds even with no document running. The DC keeps its job, so StartDocW can begin another.
int AbortDoc(HDC dc) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job) return SP_ERROR;
  print::Abandon(*job);
  return 1;
}

int SetAbortProc(HDC dc, ABORTPROC procedure) {
  const std::shared_ptr<Job> job = JobOf(dc);
  if (!job) return SP_ERROR;
  job->abort_procedure = procedure;
  return 1;
}
