#include "font_engine.h"

#include <base/no_destructor.h>
#include <kernel/codepage.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace gdi {
namespace {

constexpr double kDefaultEm = 12;  // lfHeight 0: 9 points at 96 dots per inch
constexpr double kItalicSlant = 0.2;
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxSharedFonts = 512;
constexpr size_t kMaxRecentDescriptions = 64;

// Recursive: dropping a shared font under the lock runs its destructor, which takes it too.
std::recursive_mutex& EngineLock() {
  static base::NoDestructor<std::recursive_mutex> lock;
  return *lock;
}

struct Engine;
Engine& TheEngine();

struct Engine {
  Engine() {
    FT_Init_FreeType(&library);
    config = FcInitLoadConfigAndFonts();
    const std::string aliases = FontConfigFile();
    if (config && !aliases.empty())
      FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcFalse);
    // fontconfig frees what its configuration holds only when it is destroyed;
    // fonts matched after that are empty.
    std::atexit([] {
      std::lock_guard guard(EngineLock());
      Engine& engine = TheEngine();
      if (engine.config) FcConfigDestroy(engine.config);
      engine.config = nullptr;
    });
  }
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::map<std::tuple<std::u16string, int, bool, bool>, std::pair<std::string, int>> matches;
};

// Lives for the whole process, as fonts may be used from static destructors' threads.
Engine& TheEngine() {
  static base::NoDestructor<Engine> engine;
  return *engine;
}

std::u16string FaceName(const LOGFONTW& font) {
  const char16_t* end = std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0');
  return std::u16string(font.lfFaceName, end);
}

// The font file and face index fontconfig picks for a face name, weight and slant.
std::pair<std::string, int> Match(Engine& e, const std::u16string& face, int weight, bool italic, bool japanese) {
  const auto key = std::make_tuple(face, weight, italic, japanese);
  if (auto found = e.matches.find(key); found != e.matches.end()) return found->second;
  if (!e.config) return {"", 0};
  FcPattern* pattern = FcPatternCreate();
  const std::string family = face.empty() ? "sans-serif" : kernel::Utf16ToUtf8Lossy(face);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight == 0 ? FW_NORMAL : weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(e.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(e.config, pattern, &result);
  std::pair<std::string, int> file{"", 0};
  if (match) {
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file.first = reinterpret_cast<char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.second = index;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  e.matches.emplace(key, file);
  return file;
}

FT_Face OpenFace(Engine& e, const std::pair<std::string, int>& file) {
  if (auto found = e.faces.find(file); found != e.faces.end()) return found->second;
  FT_Face face = nullptr;
  if (file.first.empty() || FT_New_Face(e.library, file.first.c_str(), file.second, &face) != 0) face = nullptr;
  if (face && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  e.faces.emplace(file, face);
  return face;
}

// The face's design units: the cell above and below the baseline (the OS/2
// table's Windows ascent and descent where present) and the average width.
struct FaceUnits {
  double upem;
  double ascender;
  double descender;
  double average;
};

FaceUnits UnitsOf(FT_Face face) {
  FaceUnits units{static_cast<double>(face->units_per_EM), static_cast<double>(face->ascender),
                  static_cast<double>(-face->descender), face->units_per_EM / 2.0};
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      units.ascender = os2->usWinAscent;
      units.descender = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) units.average = os2->xAvgCharWidth;
  }
  return units;
}

// What a realised font is made of; equal keys share one realised font.
struct Scale {
  FT_Face face;
  int64_t em_y;  // 26.6 pixels
  int64_t em_x;
  int bold;    // simulated emboldening in pixels, 0 for none
  bool slant;  // simulated italic
  int escapement;
  int metrics_height;  // a positive lfHeight: the exact cell height
  auto Key() const { return std::make_tuple(face, em_y, em_x, bold, slant, escapement, metrics_height); }
  bool operator<(const Scale& other) const { return Key() < other.Key(); }
};

// The first column at or after `column` of a row of bits (bit 7 of each byte
// leftmost) whose bit is not `set`, or `width`.
int RunEnd(const uint8_t* row, int column, int width, bool set) {
  while (column < width) {
    const int offset = column & 7;
    const auto byte = static_cast<uint8_t>(set ? ~row[column >> 3] : row[column >> 3]);
    const int run = std::min(std::countl_zero(static_cast<uint8_t>(byte << offset)), 8 - offset);
    column += run;
    if (run < 8 - offset) break;
  }
  return std::min(column, width);
}

class FreeTypeFont : public RealizedFont {
 public:
  // Under the engine lock.
  explicit FreeTypeFont(const Scale& scale) : scale_(scale) {
    FT_New_Size(scale.face, &size_);
    Activate();
    ComputeMetrics();
  }
  ~FreeTypeFont() override {
    std::lock_guard guard(EngineLock());
    FT_Done_Size(size_);
  }

  const FontMetrics& Metrics() const override { return metrics_; }
  double Angle() const override { return scale_.escapement * kPi / 1800.0; }

  const GlyphImage& Glyph(char32_t character) override {
    std::lock_guard guard(EngineLock());
    if (auto found = glyphs_.find(character); found != glyphs_.end()) return found->second;
    return glyphs_.emplace(character, Render(character)).first->second;
  }

 private:
  // Makes this font's size and transform the face's current ones; under the engine lock.
  void Activate() const {
    FT_Activate_Size(size_);
    FT_Set_Char_Size(scale_.face, scale_.em_x, scale_.em_y, 72, 72);
    const double a = Angle();
    const double c = std::cos(a), s = std::sin(a);
    const double shear = scale_.slant ? kItalicSlant : 0.0;
    // Rotation after the slant, in FreeType's y-up coordinates.
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
    m.xy = static_cast<FT_Fixed>(std::lround((shear * c - s) * 65536));
    m.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
    m.yy = static_cast<FT_Fixed>(std::lround((shear * s + c) * 65536));
    FT_Set_Transform(scale_.face, &m, nullptr);
  }

  void ComputeMetrics() {
    FT_Face face = scale_.face;
    const auto [upem, ascender, descender, average] = UnitsOf(face);
    const double em_y = scale_.em_y / 64.0, em_x = scale_.em_x / 64.0;
    if (scale_.metrics_height > 0) {
      metrics_.height = scale_.metrics_height;
      metrics_.ascent = static_cast<int>(std::lround(ascender * metrics_.height / (ascender + descender)));
      metrics_.descent = metrics_.height - metrics_.ascent;
    } else {
      metrics_.ascent = static_cast<int>(std::lround(ascender * em_y / upem));
      metrics_.descent = static_cast<int>(std::lround(descender * em_y / upem));
      metrics_.height = metrics_.ascent + metrics_.descent;
    }
    metrics_.internal_leading = std::max(0, metrics_.height - static_cast<int>(std::lround(em_y)));
    metrics_.ave_char_width = static_cast<int>(std::lround(average * em_x / upem)) + scale_.bold;
    metrics_.max_char_width =
        static_cast<int>(std::lround((face->bbox.xMax - face->bbox.xMin) * em_x / upem)) + scale_.bold;
  }

  // Under the engine lock.
  GlyphImage Render(char32_t character) {
    Activate();
    FT_Face face = scale_.face;
    GlyphImage image;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return image;
    FT_GlyphSlot slot = face->glyph;
    // The metrics are hinted and untransformed: the advance along the baseline.
    image.advance = static_cast<int>((slot->metrics.horiAdvance + 32) >> 6) + scale_.bold;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return image;
    if (scale_.bold) FT_Outline_EmboldenXY(&slot->outline, scale_.bold * 64, 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return image;
    const FT_Bitmap& bitmap = slot->bitmap;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = static_cast<int>(bitmap.width);
    image.rows = static_cast<int>(bitmap.rows);
    for (int y = 0; y < image.rows; ++y) {
      const int source_row = bitmap.pitch >= 0 ? y : image.rows - 1 - y;
      const uint8_t* bits = bitmap.buffer + static_cast<ptrdiff_t>(source_row) * std::abs(bitmap.pitch);
      for (int column = RunEnd(bits, 0, image.width, false); column < image.width;) {
        const int end = RunEnd(bits, column, image.width, true);
        image.runs.push_back(GlyphRun{y, column, end});
        column = RunEnd(bits, end, image.width, false);
      }
    }
    return image;
  }

  const Scale scale_;
  FT_Size size_ = nullptr;
  FontMetrics metrics_;
  std::unordered_map<char32_t, GlyphImage> glyphs_;
};

// A font without a face: no glyphs, metrics from the requested size only.
class EmptyFont : public RealizedFont {
 public:
  explicit EmptyFont(const LOGFONTW& log) {
    const int em = log.lfHeight == 0 ? static_cast<int>(kDefaultEm) : std::abs(log.lfHeight);
    metrics_.height = metrics_.ascent = em;
  }
  const FontMetrics& Metrics() const override { return metrics_; }
  const GlyphImage& Glyph(char32_t) override { return glyph_; }
  double Angle() const override { return 0; }

 private:
  FontMetrics metrics_;
  GlyphImage glyph_;
};

}  // namespace

std::string FontConfigFile() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&FontConfigFile), &info) && info.dli_fname) {
    std::error_code error;
    const fs::path library = fs::canonical(info.dli_fname, error);
    if (!error) candidates.push_back(library.parent_path().parent_path() / "data/fonts/zendranet-fonts.conf");
  }
  candidates.push_back(fs::path(ZN_GDI_SOURCE_DATA) / "fonts/zendranet-fonts.conf");
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

namespace {

// A font description as a cache key: every field, with the face name's
// characters after its terminator cleared, so equal descriptions compare equal.
struct Description {
  explicit Description(const LOGFONTW& log) : log(log) {
    char16_t* end = std::find(this->log.lfFaceName, this->log.lfFaceName + LF_FACESIZE, u'\0');
    std::fill(end, this->log.lfFaceName + LF_FACESIZE, u'\0');
  }
  bool operator<(const Description& other) const { return std::memcmp(&log, &other.log, sizeof log) < 0; }
  LOGFONTW log;
};
static_assert(std::has_unique_object_representations_v<LOGFONTW>, "descriptions compare as bytes");

// Under the engine lock.
std::shared_ptr<RealizedFont> RealizeUncached(const LOGFONTW& log) {
  Engine& e = TheEngine();
  const bool japanese = log.lfCharSet == SHIFTJIS_CHARSET || log.lfCharSet == DEFAULT_CHARSET;
  const bool bold = log.lfWeight >= FW_SEMIBOLD;
  FT_Face face = OpenFace(e, Match(e, FaceName(log), log.lfWeight, log.lfItalic != 0, japanese));
  if (!face) return std::make_shared<EmptyFont>(log);

  const auto [upem, ascender, descender, average] = UnitsOf(face);
  // Heights and widths far beyond any screen are limited, so sizes stay in range.
  const double height = std::min<double>(std::abs(static_cast<double>(log.lfHeight)), 4096);
  const double width = std::min<double>(std::abs(static_cast<double>(log.lfWidth)), 4096);
  const double em_y = log.lfHeight == 0  ? kDefaultEm
                      : log.lfHeight < 0 ? height
                                         : height * upem / (ascender + descender);
  const double em_x = width > 0 ? width * upem / average : em_y;
  Scale scale{};
  scale.face = face;
  scale.em_y = std::max<int64_t>(64, std::llround(em_y * 64));
  scale.em_x = std::max<int64_t>(64, std::llround(em_x * 64));
  scale.bold = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? std::max(1, static_cast<int>(em_y / 24)) : 0;
  scale.slant = log.lfItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  scale.escapement = log.lfEscapement % 3600;
  scale.metrics_height = log.lfHeight > 0 ? static_cast<int>(height) : 0;

  static base::NoDestructor<std::map<Scale, std::shared_ptr<RealizedFont>>> shared;
  if (auto found = shared->find(scale); found != shared->end()) return found->second;
  if (shared->size() >= kMaxSharedFonts) shared->clear();  // holders keep theirs
  return shared->emplace(scale, std::make_shared<FreeTypeFont>(scale)).first->second;
}

}  // namespace

std::shared_ptr<RealizedFont> Realize(const LOGFONTW& log) {
  std::lock_guard guard(EngineLock());
  // Drawing code creates and deletes the same few fonts over and over (a map
  // unit makes dozens): a description seen before is found here without
  // matching its face or reading its file again.
  static base::NoDestructor<std::map<Description, std::shared_ptr<RealizedFont>>> recent;
  const Description key(log);
  if (auto found = recent->find(key); found != recent->end()) return found->second;
  if (recent->size() >= kMaxRecentDescriptions) recent->clear();  // holders keep theirs
  return recent->emplace(key, RealizeUncached(key.log)).first->second;
}

}  // namespace gdi
