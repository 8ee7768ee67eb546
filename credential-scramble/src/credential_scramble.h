// The reversible scramble of the stored credential record (access key, ":",
// password): single-byte text in, Base64 text out, and back. It hides the
// record from casual reading only; it uses no secret.
//
// Capacity rule: `capacity` is the size of `out` in bytes. It must hold the
// final text and its terminating zero; every intermediate byte string of either
// direction is shorter than that, so this one rule covers every step. The
// unscramble also wants a capacity of at least the length of its Base64 input.
//
// Refused with -1 (the output buffer then holds nothing useful): a null or
// empty input, a null output, a capacity of 0 or less or too small, text with a
// double-byte character of the Japanese code page (lead bytes 0x81-0x9F and
// 0xE0-0xFC; half-width katakana 0xA1-0xDF are single-byte and accepted), a
// record too long for the 16-bit length field (more than 32,767 bytes in all),
// and for the unscramble anything that is not strict Base64 ("=" only as the
// padding of the last group) or not a well-formed scrambled record.
#pragma once

#include <cstdint>
#include <functional>

// Gives a random value per filler character; the filler is the Base64
// character at the value modulo 64.
using FillerRandom = std::function<uint32_t()>;

// Scrambles with fillers from a generator seeded with the current time in
// seconds. Returns the length of the Base64 text written to `out`, or -1.
int ScrambleRecord(const char* text, char* out, int capacity);

// The same with the fillers taken from `random`.
int ScrambleRecord(const char* text, char* out, int capacity, const FillerRandom& random);

// Returns the length of the restored text written to `out`, or -1.
int UnscrambleRecord(const char* base64, char* out, int capacity);
