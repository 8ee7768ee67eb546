// What the print job tests share: a listener that records the print broadcasts,
// and the words and picture of a printed PDF page.
#pragma once

#include <frame_listener/application_listener.h>
#include <user/dialog.h>
#include <user/queue.h>
#include <user/window.h>
#include <zn_testing/oracle.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tarkel_print_test {

namespace fs = std::filesystem;

// A listener advised after the print object: it must hear the opening
// broadcast before the closing one.
class LateListener : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::ApplicationSiteImpl> {
 public:
  HRESULT OnShowPrintDialog(VARIANT_BOOL open) override {
    heard.push_back(open);
    return S_OK;
  }
  std::vector<VARIANT_BOOL> heard;
};

inline std::u16string EditText(HWND dialog, int id) {
  char16_t text[300] = {};
  GetDlgItemTextW(dialog, id, text, 300);
  return text;
}

struct Word {
  std::string text;
  double x_min, y_min, x_max, y_max;  // points
};
inline std::vector<Word> Words(const fs::path& pdf) {
  const std::string html = zn_testing::RunCommand("pdftotext -bbox '" + pdf.string() + "' -");
  std::vector<Word> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    Word w{};
    const size_t close = html.find('>', at);
    std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.x_min, &w.y_min,
                &w.x_max, &w.y_max);
    w.text = html.substr(close + 1, html.find("</word>", close) - close - 1);
    words.push_back(w);
  }
  return words;
}
inline const Word* Find(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// The page rendered by pdftoppm at `dpi` as grey levels.
struct Rendered {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
  int At(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
};
inline Rendered Render(const fs::path& pdf, int dpi, const fs::path& picture) {
  zn_testing::RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -singlefile '" + pdf.string() + "' '" +
                         picture.string() + "'");
  std::ifstream in(picture.string() + ".pgm", std::ios::binary);
  Rendered r;
  std::string magic;
  int max = 0;
  in >> magic >> r.width >> r.height >> max;
  in.get();
  r.grey.resize(static_cast<size_t>(r.width) * r.height);
  in.read(reinterpret_cast<char*>(r.grey.data()), static_cast<std::streamsize>(r.grey.size()));
  return r;
}

}  // namespace tarkel_print_test
