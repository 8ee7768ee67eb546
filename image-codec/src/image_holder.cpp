// The holder of one image of either format.
#include <image_codec/formats.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace image_codec {

DibImage* ImageHolder::Make(ImageType type) {
  switch (type) {
    case ImageType::kBmp: image_ = std::make_unique<BmpImage>(); break;
    case ImageType::kGif: image_ = std::make_unique<GifImage>(); break;
    case ImageType::kNone: image_.reset(); break;
  }
  type_ = type;
  return image_.get();
}

DibImage* ImageHolder::Ensure(ImageType type) {
  if (type_ == type && image_) return image_.get();
  return Make(type);
}

bool ImageHolder::Prepare(int width, int height, int bits_per_pixel, ImageType type) {
  DibImage* image = Ensure(type);
  return image && image->Prepare(width, height, bits_per_pixel);
}

bool ImageHolder::Create(int width, int height, int bits_per_pixel, ImageType type) {
  DibImage* image = Ensure(type);
  return image && image->Create(width, height, bits_per_pixel);
}

bool ImageHolder::ReadAt(int fd, int64_t offset, size_t length, ImageType type) {
  DibImage* image = Ensure(type);
  struct stat info {};
  if (!image || offset < 0 || ::fstat(fd, &info) != 0 || offset > info.st_size) return false;
  // A length past the end of the file reads as far as the file goes.
  length = std::min<uint64_t>(length, static_cast<uint64_t>(info.st_size - offset));
  if (length > kMaxFileBytes) return false;
  std::vector<uint8_t> bytes(length);
  size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);  // a file cut short reads as far as it goes
  return image->Read(bytes);
}

}  // namespace image_codec
