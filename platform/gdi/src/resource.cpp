/*
 * Loads numbered bitmap files from folders that stand in for resource modules. A folder is
 * registered under a small integer handle, either directly or by deriving it from the library that
 * contains an address. The load functions turn handle and number into a path, decode the file, and
 * make either a DIB section or a device bitmap from the image. The folder list is the only shared
 * state, and it is reached under its lock.
 */
#include <base/mutex.h>
#include <base/no_destructor.h>
#include <gdi/dib_file.h>
#include <gdi/resource.h>

#include "objects_impl.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace gdi;

namespace {

// Larger files are refused before they are read.
constexpr std::uintmax_t kMaxResourceBytes = 64u << 20;

// Folders are only ever appended, so a handle keeps its meaning once given out.
struct Modules {
  base::Mutex lock;
  std::vector<std::string> folders GUARDED_BY(lock);  // handle = index + 1
};

Modules& TheModules() {
  static base::NoDestructor<Modules> modules;
  return *modules;
}

// Returns a copy, since another thread may grow the vector once the lock is released. Handle 0 or
// one past the end gives an empty string.
std::string FolderOf(HINSTANCE module) {
  Modules& m = TheModules();
  base::MutexLock guard(m.lock);
  return module >= 1 && module <= m.folders.size() ? m.folders[module - 1] : std::string();
}

std::optional<DibImage> ReadResource(HINSTANCE module, LPCSTR name) {
  // The name must be a number carried in the pointer value, not a real string; 101 leads to
  // 101.bmp in the folder.
  if (!name || !IS_INTRESOURCE(name)) return std::nullopt;
  const std::string folder = FolderOf(module);
  if (folder.empty()) return std::nullopt;
  const auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(name));
  const std::filesystem::path path = std::filesystem::path(folder) / (std::to_string(id) + ".bmp");
  std::error_code error;
  // The error_code form reports a missing file without throwing.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxResourceBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A stream that failed to open is neither good nor at its end, so it gives no image.
  if (!in.good() && !in.eof()) return std::nullopt;
  return DecodeBmp(bytes);
}

// The image's colours in a device bitmap: monochrome (nearest of black and white) or 32 bits.
HBITMAP DeviceBitmapOf(const DibImage& image) {
  // A temporary section gives the image a Surface to read pixels from; it is deleted once they are
  // converted.
  const HBITMAP section = CreateBitmapFromImage(image);
  auto source = Find<Bitmap>(section);
  if (!source) return 0;
  const int bpp = image.bits_per_pixel == 1 ? 1 : 32;
  auto device = std::make_shared<Bitmap>(image.width, image.height, bpp, false,
                                         bpp == 1 ? MonochromeColors() : std::vector<RGBQUAD>{});
  const Surface in = source->View(), out = device->View();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.Set(x, y, ColorToPixel(out, PixelToColor(in, in.Get(x, y))));
  DeleteObject(section);
  return Add(std::move(device));
}

}  // namespace

HINSTANCE ResourceModuleAt(std::string_view folder) {
  if (folder.empty()) return 0;
  Modules& m = TheModules();
  base::MutexLock guard(m.lock);
  // Registering the same folder again returns its first handle. The text is compared exactly, so
  // two spellings of one path get two handles.
  for (size_t i = 0; i < m.folders.size(); ++i)
    if (m.folders[i] == folder) return static_cast<HINSTANCE>(i + 1);
  m.folders.emplace_back(folder);
  return static_cast<HINSTANCE>(m.folders.size());
}

HINSTANCE ResourceModuleOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return 0;
  std::error_code error;
  // Links are resolved first, so the resources are looked for beside the real library file.
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  if (error) return 0;
  std::string name = library.filename().string();
  if (name.starts_with("lib")) name.erase(0, 3);
  // Cutting at the first .so also drops a version suffix: /opt/app/libpaint.so.2 leads to
  // /opt/app/resources/paint.
  if (const size_t so = name.find(".so"); so != std::string::npos) name.erase(so);
  return ResourceModuleAt((library.parent_path() / "resources" / name).string());
}

// Only builds the path; whether the file exists is not checked.
std::string ResourceFilePath(HINSTANCE module, WORD id, std::string_view extension) {
  const std::string folder = FolderOf(module);
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / (std::to_string(id) + std::string(extension))).string();
}

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
  const std::optional<DibImage> image = ReadResource(module, name);
  return image ? DeviceBitmapOf(*image) : 0;
}

HGDIOBJ LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags) {
  // Scaling is not offered: a nonzero width or height fails, as does a type other than a bitmap.
  if (type != IMAGE_BITMAP || width != 0 || height != 0) return 0;
  const std::optional<DibImage> image = ReadResource(module, name);
  if (!image) return 0;
  return (flags & LR_CREATEDIBSECTION) ? CreateBitmapFromImage(*image) : DeviceBitmapOf(*image);
}
