// The steps of the credential scramble, each with its inverse. Byte strings
// are std::string and may hold zero bytes once whitened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base64.h"
#include "credential_scramble.h"

namespace scramble {

// The largest total the signed 16-bit length field can state.
inline constexpr int kMaxRecordBytes = 32767;

// Lead bytes of double-byte characters in the Japanese code page.
bool IsDoubleByteLead(uint8_t byte);
bool HasDoubleByteLead(std::string_view text);

// Up to three Base64 characters, one after every b-th character (b = n / 4,
// at least 1); and their removal by position from the filled text's length.
std::string InsertFillers(std::string_view text, const FillerRandom& random);
std::string RemoveFillers(std::string_view text);

// Sixteen passes of "even positions, then odd positions", and the inverse.
std::string Interleave(std::string_view text);
std::string Deinterleave(std::string_view text);

// Ten XOR passes keyed by the byte at a moving position, and the inverse.
void Whiten(std::string& bytes);
void Unwhiten(std::string& bytes);

// A trailing byte with the low eight bits of the sum of the others. Removing
// it fails when fewer than two bytes are present or the sum does not match.
void AppendCheckByte(std::string& bytes);
bool RemoveCheckByte(std::string& bytes);

// The total length (input + 2) as a low and a high byte, inserted after the
// q-th and 2q-th input bytes (q = input length / 3), or at both ends when q is
// 0. Removing them fails unless the stated length, read as signed, is the
// length of the input and greater than 2.
std::string InsertLength(std::string_view bytes);
std::optional<std::string> RemoveLength(std::string_view bytes);

}  // namespace scramble
