// Runs a fuzz target without libFuzzer: every file of the corpus folders given
// on the command line, then a fixed series of mutations of each (byte flips,
// truncations, insertions), so the plain and sanitized builds exercise the
// parser on the same inputs every run. The mutations of each seed stop early
// when its share of a ten-second budget is spent, so a slow target stays brief.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunOne(const std::vector<uint8_t>& input) {
  // A heap copy of exactly the input's size, so reads past the end are
  // caught; like libFuzzer, an empty input still comes with a valid pointer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.empty() ? 1 : input.size()]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

void RunMutations(const std::vector<uint8_t>& seed, std::mt19937& rng, std::chrono::steady_clock::duration budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  RunOne(seed);
  for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::vector<uint8_t> m(seed);
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:
          if (!m.empty()) m[rng() % m.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:
          if (!m.empty()) m.resize(rng() % m.size());
          break;
        case 2: m.insert(m.begin() + (m.empty() ? 0 : rng() % (m.size() + 1)), static_cast<uint8_t>(rng())); break;
        case 3:
          if (!m.empty()) m[rng() % m.size()] = static_cast<uint8_t>(rng());
          break;
      }
    }
    RunOne(m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::mt19937 rng(12345);
  std::vector<std::vector<uint8_t>> seeds{{}};
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  const auto budget = std::chrono::seconds(10) / static_cast<int>(seeds.size());
  for (const auto& seed : seeds) RunMutations(seed, rng, budget);
  std::printf("fuzz replay: %zu seeds, each with up to 2000 mutations\n", seeds.size());
  return 0;
}
