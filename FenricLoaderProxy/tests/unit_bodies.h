// Units of the map server stand-in whose bodies name them: a body read back
// through the loader can be checked against the URL it was asked for.
#pragma once

#include <cstdint>
#include <string>

namespace loader_testing {

// The name, a colon, then letters and digits drawn from the name; from a few
// bytes to about 100 KB (many cache blocks), the size drawn from the name too.
inline std::string UnitBody(const std::string& name) {
  uint32_t state = 2166136261u;
  for (unsigned char c : name) state = (state ^ c) * 16777619u;
  const size_t size = state % 8 == 0 ? 40000 + state % 60000 : 16 + state % 12000;
  static const char kSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string body = name + ":";
  while (body.size() < size) {
    state = state * 1103515245u + 12345u;
    body.push_back(kSymbols[(state >> 16) % 36]);
  }
  return body;
}

}  // namespace loader_testing
