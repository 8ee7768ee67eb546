/*
 * Turns a text into scrambled bytes and back by small steps, each with an inverse. Going forward,
 * a text is filled, interleaved, whitened, given its check byte and then its length; the way back
 * must run the inverses in the opposite order. RemoveFillers and Deinterleave find their positions
 * from the length alone, so a byte gained or lost in between misplaces the rest. Only the removals
 * of the length and the check byte can report failure.
 */
#include "scramble_steps.h"

#include <algorithm>
#include <array>

namespace scramble {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kMaxFillers = 3;
constexpr int kInterleavePasses = 16;

// The whitening table: (step, addend) pairs, used in this order to scramble
// and in reverse to unscramble. The steps are small and positive, so the
// position arithmetic never overflows. Fixed for good: changing a value makes
// every stored record unreadable.
struct WhiteningPair {
  int32_t step;
  int32_t addend;
};
constexpr std::array<WhiteningPair, 10> kWhitening = {{
    {7, 0x5A},
    {3, -0x21},
    {11, 0x3C},
    {5, 0x6B},
    {13, -0x47},
    {2, 0x19},
    {17, 0x72},
    {9, -0x0E},
    {19, 0x2D},
    {23, 0x55},
}};

// XORs every byte except the one at p with a mask made from that byte.
void WhitenPass(std::string& bytes, size_t p, const WhiteningPair& pair) {
  // The byte at p is left unchanged, so a second call with the same p and pair gets the same mask
  // and undoes the first. The signed read matters from 0x80 up: 0xB1 is -79, -79 % 7 is -2, and
  // adding 0x5A gives the mask 0x58, not the 0x5C that 177 would give.
  const int8_t k = static_cast<int8_t>(bytes[p]);
  const auto mask = static_cast<char>((k % pair.step + pair.addend) & 0xFF);  // % truncates toward zero
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i != p) bytes[i] ^= mask;
}

}  // namespace

bool IsDoubleByteLead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

bool HasDoubleByteLead(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsDoubleByteLead(static_cast<uint8_t>(c)); });
}

std::string InsertFillers(std::string_view text, const FillerRandom& random) {
  // Texts shorter than 4 would give 0 here, and the modulo below would divide by zero.
  const size_t every = std::max<size_t>(text.size() / 4, 1);
  std::string filled;
  filled.reserve(text.size() + kMaxFillers);
  int inserted = 0;
  for (size_t j = 1; j <= text.size(); ++j) {
    filled += text[j - 1];
    if (j % every == 0 && inserted < kMaxFillers) {
      filled += kBase64Alphabet[random() % 64];
      ++inserted;
    }
  }
  return filled;
}

std::string RemoveFillers(std::string_view text) {
  // Fillers sit at multiples of b + 1. Eight characters have b = 2 and fill to 11; c is then 2, so
  // positions 3, 6 and 9 are dropped. The signed type keeps lengths below 3 from wrapping to a
  // huge value.
  const int64_t c = (static_cast<int64_t>(text.size()) - 3) / 4;
  const size_t every = c > 0 ? static_cast<size_t>(c) + 1 : 2;
  std::string kept;
  kept.reserve(text.size());
  int removed = 0;
  for (size_t position = 1; position <= text.size(); ++position) {
    if (position % every == 0 && removed < kMaxFillers)
      ++removed;
    else
      kept += text[position - 1];
  }
  return kept;
}

std::string Interleave(std::string_view text) {
  std::string current(text);
  std::string next(text.size(), '\0');
  for (int pass = 0; pass < kInterleavePasses; ++pass) {
    size_t out = 0;
    for (size_t i = 0; i < current.size(); i += 2) next[out++] = current[i];
    for (size_t i = 1; i < current.size(); i += 2) next[out++] = current[i];
    current.swap(next);
  }
  return current;
}

std::string Deinterleave(std::string_view text) {
  // With an odd length the even half is one longer: of 5 bytes, the first 3 return to positions 0,
  // 2 and 4.
  const size_t evens = text.size() - text.size() / 2;
  std::string current(text);
  std::string next(text.size(), '\0');
  for (int pass = 0; pass < kInterleavePasses; ++pass) {
    for (size_t i = 0; i < evens; ++i) next[2 * i] = current[i];
    for (size_t i = 0; evens + i < current.size(); ++i) next[2 * i + 1] = current[evens + i];
    current.swap(next);
  }
  return current;
}

void Whiten(std::string& bytes) {
  if (bytes.empty()) return;
  const size_t length = bytes.size();
  size_t p = 0;
  for (const auto& pair : kWhitening) {
    p = (p + static_cast<size_t>(pair.step)) % length;
    WhitenPass(bytes, p, pair);
  }
}

void Unwhiten(std::string& bytes) {
  if (bytes.empty()) return;
  const size_t length = bytes.size();
  size_t p = 0;
  // Undoing starts from the last position, so the walk first runs to its end without touching the
  // bytes.
  for (const auto& pair : kWhitening) p = (p + static_cast<size_t>(pair.step)) % length;
  for (auto pair = kWhitening.rbegin(); pair != kWhitening.rend(); ++pair) {
    WhitenPass(bytes, p, *pair);
    // The length is added first so that the unsigned value cannot drop below zero: with length 5,
    // p = 4 and step 23, it is 4 + 5 - 3 = 6, so p becomes 1.
    p = (p + length - static_cast<size_t>(pair->step) % length) % length;
  }
}

namespace {

char LowByteOfSum(std::string_view bytes) {
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  return static_cast<char>(sum & 0xFF);
}

}  // namespace

void AppendCheckByte(std::string& bytes) { bytes += LowByteOfSum(bytes); }

bool RemoveCheckByte(std::string& bytes) {
  if (bytes.size() < 2) return false;
  const char check = bytes.back();
  // The byte is gone even when the sum then fails to match.
  bytes.pop_back();
  return LowByteOfSum(bytes) == check;
}

std::string InsertLength(std::string_view bytes) {
  const size_t total = bytes.size() + 2;
  const char low = static_cast<char>(total & 0xFF);
  const char high = static_cast<char>((total >> 8) & 0xFF);
  const size_t q = bytes.size() / 3;
  if (q == 0) return std::string(1, low).append(bytes).append(1, high);
  std::string out;
  out.reserve(total);
  out.append(bytes.substr(0, q)).append(1, low);
  out.append(bytes.substr(q, q)).append(1, high);
  out.append(bytes.substr(2 * q));
  return out;
}

std::optional<std::string> RemoveLength(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const size_t q = (bytes.size() - 2) / 3;
  const size_t lowAt = q;
  // Nine input bytes make 11 with q = 3, and (11 - 2) / 3 gives 3 again: the length bytes are at 3
  // and 7, the + 1 counting the low byte already passed.
  const size_t highAt = q > 0 ? 2 * q + 1 : bytes.size() - 1;
  const auto stated =
      static_cast<int16_t>(static_cast<uint8_t>(bytes[lowAt]) | static_cast<uint8_t>(bytes[highAt]) << 8);
  // A high byte of 0x80 or more reads as negative; the first test stops it before the cast to
  // size_t.
  if (stated <= 2 || static_cast<size_t>(stated) != bytes.size()) return std::nullopt;
  std::string kept;
  kept.reserve(bytes.size() - 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i != lowAt && i != highAt) kept += bytes[i];
  return kept;
}

}  // namespace scramble
