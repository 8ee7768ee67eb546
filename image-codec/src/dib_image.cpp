// Preparing, making, colouring and drawing DIB images; reading and writing
// them by file name.
#include <image_codec/dib_image.h>

#include <gdi/blit.h>
#include <gdi/dc.h>
#include <kernel/regular_file.h>
#include <kernel/replace_file.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace image_codec {
namespace {

constexpr std::array<RGBQUAD, 2> kDefault1 = {{{0x00, 0x00, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0}}};
constexpr std::array<RGBQUAD, 4> kDefault2 = {
    {{0x00, 0x00, 0x00, 0}, {0x55, 0x55, 0x55, 0}, {0xAA, 0xAA, 0xAA, 0}, {0xFF, 0xFF, 0xFF, 0}}};
// The sixteen standard colours (blue, green, red), repeated for 8 bits.
constexpr std::array<RGBQUAD, 16> kDefault16 = {{{0x00, 0x00, 0x00, 0},
                                                 {0x00, 0x00, 0x80, 0},
                                                 {0x00, 0x80, 0x00, 0},
                                                 {0x00, 0x80, 0x80, 0},
                                                 {0x80, 0x00, 0x00, 0},
                                                 {0x80, 0x00, 0x80, 0},
                                                 {0x80, 0x80, 0x00, 0},
                                                 {0xC0, 0xC0, 0xC0, 0},
                                                 {0x80, 0x80, 0x80, 0},
                                                 {0x00, 0x00, 0xFF, 0},
                                                 {0x00, 0xFF, 0x00, 0},
                                                 {0x00, 0xFF, 0xFF, 0},
                                                 {0xFF, 0x00, 0x00, 0},
                                                 {0xFF, 0x00, 0xFF, 0},
                                                 {0xFF, 0xFF, 0x00, 0},
                                                 {0xFF, 0xFF, 0xFF, 0}}};

// Starts a table that a file or caller may fill only in part. At 8 bits the sixteen colours
// repeat, so entry 17 equals entry 1; above 8 bits the size is 0 and the result is empty.
std::vector<RGBQUAD> DefaultColors(int bits_per_pixel) {
  const int size = DibImage::TableSize(bits_per_pixel);
  std::span<const RGBQUAD> base = bits_per_pixel == 1   ? std::span<const RGBQUAD>(kDefault1)
                                  : bits_per_pixel == 2 ? std::span<const RGBQUAD>(kDefault2)
                                                        : std::span<const RGBQUAD>(kDefault16);
  std::vector<RGBQUAD> colors(size);
  for (int i = 0; i < size; ++i) colors[i] = base[i % base.size()];
  return colors;
}

bool KnownDepth(int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

}  // namespace

// Depths of 1 to 8 bits index a table, so 4 gives 16 entries and 8 gives 256. Others give 0,
// because their pixels hold the colour itself.
int DibImage::TableSize(int bits_per_pixel) {
  return bits_per_pixel <= 8 && bits_per_pixel > 0 ? 1 << bits_per_pixel : 0;
}

// bits_ points into the section's memory and must be cleared along with it. The dimensions stay;
// it is has_header_ that tells whether they count.
void DibImage::Destroy() {
  section_.reset();
  bits_ = nullptr;
  colors_.clear();
  has_header_ = false;
  colors_given_ = false;
}

// Sets the shape of the image without making its pixels. Calling it again with the same shape
// keeps the section, the colours and colors_given_; a new shape drops them. A refused call returns
// before anything is changed.
bool DibImage::Prepare(int width, int height, int bits_per_pixel) {
  // The product is taken in 64 bits, since 65536 by 65536 would overflow an int and could slip
  // under the limit.
  if (!KnownDepth(bits_per_pixel) || width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels)
    return false;
  if (width != width_ || height != height_ || bits_per_pixel != bits_per_pixel_) Destroy();
  width_ = width;
  height_ = height;
  bits_per_pixel_ = bits_per_pixel;
  // True for a new image and after Destroy, so colours set earlier for the same shape are not
  // replaced by the defaults.
  if (!has_header_) {
    colors_ = DefaultColors(bits_per_pixel);
    has_header_ = true;
  }
  return true;
}

// The positive height makes the rows bottom-up. biSizeImage stays 0, which BI_RGB permits, and
// biClrUsed is the full table size, or 0 above 8 bits.
BITMAPINFOHEADER DibImage::Header() const {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width_;
  h.biHeight = height_;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits_per_pixel_);
  h.biCompression = BI_RGB;
  h.biClrUsed = static_cast<DWORD>(colors_.size());
  return h;
}

// Needs a successful Prepare first. A second call keeps the present section and its pixels, and
// does not load colours changed since it was made.
bool DibImage::CreateSection() {
  if (!has_header_) return false;
  if (section_) return true;
  // BITMAPINFO declares just one colour, so this struct gives room for the largest table, 256
  // entries, directly behind the header where CreateDIBSection looks for it.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header = Header();
  std::copy(colors_.begin(), colors_.end(), info.colors);
  void* bits = nullptr;
  section_.reset(CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section_ || !bits) {
    section_.reset();
    return false;
  }
  // The memory belongs to the section and lives only as long as it does.
  bits_ = static_cast<uint8_t*>(bits);
  return true;
}

// The base class has no file format of its own; a derived class overrides these, and ReadFile and
// WriteFile reach it through the virtual call.
bool DibImage::Read(std::span<const uint8_t>) { return false; }
bool DibImage::Write(std::vector<uint8_t>*) const { return false; }

bool DibImage::ReadFile(const std::string& path) {
  std::string bytes;
  if (!kernel::ReadRegularFile(path.c_str(), kMaxFileBytes, &bytes)) return false;
  return Read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool DibImage::WriteFile(const std::string& path) const {
  std::vector<uint8_t> bytes;
  // The image is encoded in memory before the file is opened, because O_TRUNC empties an existing
  // file. An image that can't be encoded thus leaves the old file as it was.
  if (!Write(&bytes)) return false;
  kernel::UniqueFd fd = kernel::OpenRegularFile(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!fd) return false;
  // The result of Close counts too, since some file systems report a failed write only then.
  return kernel::WriteAll(fd.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
         fd.Close();
}

// The table keeps the size its depth gave it: 16 colours copied into a table of 256 leave entries
// 16 to 255 alone, and surplus colours are dropped.
void DibImage::CopyColors(std::span<const RGBQUAD> colors) {
  const size_t count = std::min(colors.size(), colors_.size());
  std::copy_n(colors.begin(), count, colors_.begin());
}

void DibImage::SetColors(std::span<const RGBQUAD> colors) {
  CopyColors(colors);
  // From here until Destroy, ApplyFileColors leaves the section's own table alone, so a caller's
  // colours set before CreateSection outlast those of a file.
  colors_given_ = true;
}

void DibImage::SetColors(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count) {
  if (!red || count <= 0) return;
  // A missing channel borrows the one before it, so red alone gives greys. Each array passed must
  // hold `count` values.
  if (!green) green = red;
  if (!blue) blue = green;
  std::vector<RGBQUAD> colors(count);
  for (int i = 0; i < count; ++i) colors[i] = RGBQUAD{blue[i], green[i], red[i], 0};
  SetColors(colors);
}

// Unlike SetColors, this can reach a section that already exists. colors_ takes the file's colours
// in either case, but the section's table changes only if the caller gave none.
void DibImage::ApplyFileColors(std::span<const RGBQUAD> colors) {
  CopyColors(colors);
  if (colors_given_ || !section_) return;
  gdi::ScopedDC dc(CreateCompatibleDC(0));
  // SetDIBColorTable works on the section selected into the DC. The selection is declared after
  // the DC and so is destroyed before it.
  gdi::ScopedSelection selected(dc.get(), section_.get());
  if (selected) SetDIBColorTable(dc.get(), 0, static_cast<UINT>(colors_.size()), colors_.data());
}

bool DibImage::Draw(HDC target, int x, int y, int width, int height, int src_x, int src_y) const {
  if (!section_ || !target) return false;
  // The default is the full image size, whatever src_x and src_y are.
  if (width == -1) width = width_;
  if (height == -1) height = height_;
  gdi::ScopedDC dc(CreateCompatibleDC(target));
  gdi::ScopedSelection selected(dc.get(), section_.get());
  return selected && BitBlt(target, x, y, width, height, dc.get(), src_x, src_y, SRCCOPY);
}

bool DibImage::DrawStretched(HDC target, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                             int src_height) const {
  if (!section_ || !target) return false;
  if (width == -1) width = width_;
  if (height == -1) height = height_;
  // Here the source defaults to what is left after the offset: a width of 100 with src_x at 30
  // gives 70.
  if (src_width == -1) src_width = width_ - src_x;
  if (src_height == -1) src_height = height_ - src_y;
  gdi::ScopedDC dc(CreateCompatibleDC(target));
  gdi::ScopedSelection selected(dc.get(), section_.get());
  if (!selected) return false;
  // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their bits,
  // which would produce false colours.
  SetStretchBltMode(target, COLORONCOLOR);
  return StretchBlt(target, x, y, width, height, dc.get(), src_x, src_y, src_width, src_height, SRCCOPY);
}

}  // namespace image_codec
