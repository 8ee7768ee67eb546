#include "credential_scramble.h"

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <string_view>

#include "scramble_steps.h"

namespace {

// Copies the text and its zero when both fit; returns its length or -1.
int CopyOut(const std::string& text, char* out, int capacity) {
  if (text.size() + 1 > static_cast<size_t>(capacity)) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

}  // namespace

int ScrambleRecord(const char* text, char* out, int capacity) {
  // A generator of this call only: the process-wide rand() state is shared
  // with every other component.
  std::mt19937 generator(static_cast<uint32_t>(std::time(nullptr)));
  return ScrambleRecord(text, out, capacity, [&generator] { return static_cast<uint32_t>(generator()); });
}

int ScrambleRecord(const char* text, char* out, int capacity, const FillerRandom& random) {
  if (!text || !*text || !out || capacity <= 0 || !random) return -1;
  const std::string_view record(text);
  if (scramble::HasDoubleByteLead(record)) return -1;

  std::string bytes = scramble::Interleave(scramble::InsertFillers(record, random));
  scramble::Whiten(bytes);
  scramble::AppendCheckByte(bytes);
  if (bytes.size() + 2 > static_cast<size_t>(scramble::kMaxRecordBytes)) return -1;
  return CopyOut(scramble::EncodeBase64(scramble::InsertLength(bytes)), out, capacity);
}

int UnscrambleRecord(const char* base64, char* out, int capacity) {
  if (!base64 || !*base64 || !out || capacity <= 0) return -1;
  const std::string_view encoded(base64);
  if (encoded.size() > static_cast<size_t>(capacity)) return -1;

  // Strict Base64 also refuses every byte of a double-byte character.
  const auto decoded = scramble::DecodeBase64(encoded);
  if (!decoded) return -1;
  auto bytes = scramble::RemoveLength(*decoded);
  if (!bytes || !scramble::RemoveCheckByte(*bytes)) return -1;
  scramble::Unwhiten(*bytes);
  if (bytes->find('\0') != std::string::npos) return -1;

  const std::string text = scramble::RemoveFillers(scramble::Deinterleave(*bytes));
  if (scramble::HasDoubleByteLead(text)) return -1;
  return CopyOut(text, out, capacity);
}
