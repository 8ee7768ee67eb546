// Decoding a typical unit (from the test map service) against writing as
// many bytes as the decoded unit holds with memset.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ratio_reporter.h"
#include "unit_decoder.h"

namespace {

std::vector<uint8_t> TypicalUnit() {
  std::ifstream file(ZN_BENCH_DATA "/typical-unit.bin", std::ios::binary);
  std::vector<uint8_t> body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (body.empty()) {
    std::fprintf(stderr, "cannot read %s\n", ZN_BENCH_DATA "/typical-unit.bin");
    std::exit(1);
  }
  return body;
}

struct DecoderSetup {
  explicit DecoderSetup(int32_t mapStyle) : palette(256, 0x808080), decoder(mapStyle) {
    decoder.SetPalette(palette.data());
    for (size_t slot : {0, 1, 2, 3, 4, 8}) decoder.SetCharWidth(slot, 12);
    request.realScale = 25000;
  }
  std::vector<COLORREF> palette;
  UnitDecoder decoder;
  UnitRequest request;
};

// Bytes of the display list of the typical unit in map style 1.
size_t DecodedBytes() {
  static const size_t bytes = [] {
    const std::vector<uint8_t> body = TypicalUnit();
    DecoderSetup setup(1);
    UnitDisplayList list;
    if (DecodeUnit(setup.decoder, setup.request, body.data(), body.size(), &list) != S_OK) {
      std::fprintf(stderr, "the typical unit does not decode\n");
      std::exit(1);
    }
    const size_t size = list.shapesSize + list.labelsSize;
    FreeUnitDisplayList(list);
    return size;
  }();
  return bytes;
}

void DecodeTypicalUnit(benchmark::State& state) {
  const std::vector<uint8_t> body = TypicalUnit();
  DecoderSetup setup(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    UnitDisplayList list;
    if (DecodeUnit(setup.decoder, setup.request, body.data(), body.size(), &list) != S_OK) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(list.shapes);
    FreeUnitDisplayList(list);
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["list_bytes"] = static_cast<double>(DecodedBytes());
}
BENCHMARK(DecodeTypicalUnit)->Arg(0)->Arg(1);

void MemsetDecodedBytes(benchmark::State& state) {
  std::vector<uint8_t> target(DecodedBytes());
  for (auto _ : state) {
    std::memset(target.data(), static_cast<int>(state.iterations() & 0xFF), target.size());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(target.size());
}
BENCHMARK(MemsetDecodedBytes);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemsetDecodedBytes"); }
