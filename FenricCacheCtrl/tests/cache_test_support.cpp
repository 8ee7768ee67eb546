/*
 * Builds the input of the cache tests and handles their files directly, without the store. URLs
 * are found by trying numbers in a fixed order and keeping those whose key falls in the wanted
 * place, so the same request gives the same list in each run. A body follows from URL, version and
 * size and names all three at its start, so a test can check it without keeping a copy.
 */
#include "cache_test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cache_test {

cache::CacheKey Key(const std::string& url) {
  auto key = cache::CacheKeyCoder::FromBytes(url);
  if (!key) throw std::runtime_error("no key for " + url);
  return *key;
}

// A negative bucket accepts any bucket.
std::vector<std::string> UrlsIn(int partition, int bucket, size_t count) {
  // The key's last bytes choose partition and bucket, so the characters that
  // change fastest come last.
  static const char kTag[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<std::string> urls;
  for (int i = 0; urls.size() < count; ++i) {
    if (i == 4000000) throw std::runtime_error("no URL of this partition and bucket");
    char url[160];
    std::snprintf(url, sizeof url,
                  "http://map.zendra.jp/cgi-bin/GetDisp.cgi?Type=city&MeshCode=%06d&ScaleID=%d&Tag=", 533900 + i % 97,
                  i % 7);
    std::string text = url;
    // Appends i as four base-62 digits, lowest digit last: 63 gives AABB. Four digits reach past
    // the limit of 4000000, so no two URLs are alike.
    for (int j = i, n = 0; n < 4; ++n, j /= 62) text.insert(text.size() - n, 1, kTag[j % 62]);
    const cache::CacheKey key = Key(text);
    if (key.partition == partition && (bucket < 0 || key.bucket == bucket)) urls.push_back(text);
  }
  return urls;
}

namespace {

std::string BodyPrefix(const std::string& url, uint32_t version, size_t size) {
  return url + "|" + std::to_string(version) + "|" + std::to_string(size) + "\n";
}

}  // namespace

std::vector<uint8_t> BodyFor(const std::string& url, uint32_t version, size_t size) {
  const std::string prefix = BodyPrefix(url, version, size);
  std::vector<uint8_t> body(prefix.begin(), prefix.end());
  uint32_t state = 2166136261u ^ version;
  for (unsigned char c : url) state = (state ^ c) * 16777619u;
  // The prefix is never cut, so a size below its length returns the whole prefix.
  while (body.size() < size) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so a higher byte is taken.
    body.push_back(static_cast<uint8_t>(state >> 16));
  }
  return body;
}

bool BodyMatches(const std::string& url, const std::vector<uint8_t>& body) {
  const std::string text(body.begin(), body.end());
  // The search starts behind the URL, so a bar inside the URL is not taken for the separator.
  const size_t bar = text.find('|', url.size());
  if (text.compare(0, url.size() + 1, url + "|") != 0 || bar == std::string::npos) return false;
  const size_t bar2 = text.find('|', bar + 1);
  if (bar2 == std::string::npos) return false;
  const uint32_t version = static_cast<uint32_t>(std::stoul(text.substr(url.size() + 1, bar - url.size() - 1)));
  const size_t size = std::stoul(text.substr(bar2 + 1));
  // Rebuilding the body also catches a wrong length.
  return BodyFor(url, version, size) == body;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

void PatchFile(const std::filesystem::path& file, uint64_t offset, const std::vector<uint8_t>& bytes) {
  ::chmod(file.c_str(), 0644);
  // Opening for reading and writing keeps the other bytes; writing alone would empty the file.
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Mode(const std::filesystem::path& path) {
  struct stat st;
  // lstat reports a link itself, and -1 stands for a missing file.
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

void WriteWholeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  ::chmod(file.c_str(), 0644);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace cache_test
