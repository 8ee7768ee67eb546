// A full 1920 x 1080 view in map style 1 (the 6 x 5 units of 1:25,000 that
// cover it, around Tokyo Station) through the vector map object and the real
// loader program in another process, its disk cache warm; against, as the
// baseline, decoding and drawing the same unit bodies directly with the same
// renderer, each unit with the labels of the neighbours decoded before it, as
// the object draws a view into an empty decoded-unit cache. Both keep the
// view's 30 pictures until the view is done.
#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/taskmem.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>
#include <zn_testing/temp_root.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "default_note_font.h"
#include "fake_loader.h"
#include "loader_session.h"
#include "mesh_key.h"
#include "palette.h"
#include "ratio_reporter.h"
#include "servers.h"
#include "style1_renderer.h"
#include "unit_address.h"
#include "unit_scramble.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {
namespace {

constexpr int32_t kRealScale = 25000;
constexpr int32_t kUnitSize = 32;
constexpr char16_t kMapUrl[] = u"http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?";
using UnitAt = std::pair<int32_t, int32_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// The units of the view, row by row from the north-west.
std::vector<UnitAt> ViewUnits() {
  const MeshUnitOrigin tokyo = *MeshKeyOrigin(533946, 5, 0, 0);
  std::vector<UnitAt> units;
  for (int north = 2; north >= -2; --north) {
    for (int east = -3; east <= 2; ++east) units.emplace_back(tokyo.X + east * kUnitSize, tokyo.Y + north * kUnitSize);
  }
  return units;
}

// Keeps the body of each reply.
class BodyCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  std::vector<uint8_t> body;
  HRESULT OnRequestSent(LONG) override { return S_OK; }
  HRESULT OnRequestStatus(LONG, LONG) override { return S_OK; }
  HRESULT OnRequestComplete(LONG, IMemoryBlockObject* block, IMemoryBlockObject*) override {
    BYTE* mem = nullptr;
    ULONG size = 0;
    if (!block || FAILED(block->GetBuffer(&mem, &size))) Fail("a unit without a body");
    body.assign(mem, mem + size);
    CoTaskMemFree(mem);
    return S_OK;
  }
  HRESULT OnErrorRequest(LONG, LONG) override { Fail("the map service failed a unit"); }
  HRESULT OnErrorCancel(LONG, LONG) override { return S_OK; }
  HRESULT OnResultRequestHeader(LONG, IMemoryBlockObject*) override { return S_OK; }
  HRESULT OnErrorRequestHeader(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return S_OK; }
};

// The stand-in on loopback and the loader program with a cache folder of its
// own, warmed with the view's units, whose bodies are kept for the baseline.
struct WarmLoader {
  WarmLoader() {
    if (FAILED(session.Open(port, cache.path().string())) || FAILED(session.loader->put_NetworkConnect(VARIANT_TRUE))) {
      Fail("the loader program did not start");
    }
    auto callback = com::Make<BodyCallback>();
    for (const UnitAt& unit : ViewUnits()) {
      const std::u16string url = UnitUrl(kMapUrl, false, unit.first, unit.second, ScaleIdOf(kRealScale));
      if (session.requests->RequestFile(1, automation::Bstr(url).Get(), callback.Get()) != S_OK) {
        Fail("a unit request failed");
      }
      bodies[unit] = callback->body;
    }
  }

  inet_testing::ChildProcess server{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  uint16_t port = static_cast<uint16_t>(std::stoi(server.first_line().substr(5)));
  zn_testing::TempDir cache;
  loader_testing::LoaderSession session;
  std::map<UnitAt, std::vector<uint8_t>> bodies;
};

}  // namespace

// Made on first use; main ends it, which stops the stand-in.
std::unique_ptr<WarmLoader>& LoaderHolder() {
  static std::unique_ptr<WarmLoader> loader;
  return loader;
}

namespace {

WarmLoader& Loader() {
  if (!LoaderHolder()) LoaderHolder() = std::make_unique<WarmLoader>();
  return *LoaderHolder();
}

void ViewThroughObjectAndLoader(benchmark::State& state) {
  WarmLoader& loader = Loader();
  const HINSTANCE resources = ResourceModuleAt(VECTOR_RESOURCES_DIR);
  const std::vector<UnitAt> units = ViewUnits();
  auto answers = com::Make<RecordingMapCallback>();
  auto object = com::Make<VectorAccessCtrl>(resources);
  object->SetSite(loader.session.requests.Get());
  object->put_MapURL(automation::Bstr(kMapUrl).Get());
  for (auto _ : state) {
    object->put_MapStyle(1);  // empties the decoded-unit cache
    answers->calls.clear();
    answers->pictures.clear();
    for (const UnitAt& unit : units) object->RequestUnit(1, unit.first, unit.second, kRealScale, answers.Get());
    if (answers->pictures.size() != units.size()) state.SkipWithError("a unit was not drawn");
  }
}
BENCHMARK(ViewThroughObjectAndLoader)->Unit(benchmark::kMillisecond);

void DecodeAndRenderDirectly(benchmark::State& state) {
  WarmLoader& loader = Loader();
  Style1UnitRenderer renderer(LoadSymbolSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR)));
  const Palette palette = DefaultPalette();
  renderer.SetColorTable(palette.data(), 256);
  UnitDecoder& decoder = renderer.decoder();
  decoder.SetPalette(palette.data());
  const LOGFONT gothic = DefaultNoteFont();
  for (size_t slot : {0, 1, 2, 3, 4, 8}) {
    renderer.SetNoteFont(slot, &gothic);
    decoder.SetCharWidth(slot, 12);
  }
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const std::vector<UnitAt> units = ViewUnits();
  for (auto _ : state) {
    std::map<UnitAt, UnitDisplayList> lists;
    std::vector<gdi::ScopedObject> pictures;  // kept for the view, as the object's answers are
    for (const UnitAt& unit : units) {
      std::vector<uint8_t> body = loader.bodies.at(unit);
      UnitRequest request;
      request.unit_x = unit.first;
      request.unit_y = unit.second;
      request.real_scale = kRealScale;
      if (!DescrambleUnitData(body.data(), body.size()) ||
          DecodeUnit(decoder, request, body.data(), body.size(), &lists[unit]) != S_OK) {
        state.SkipWithError("a unit did not decode");
        break;
      }
      BITMAPINFO info{};
      info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      void* bits = nullptr;
      pictures.emplace_back(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
      const gdi::ScopedSelection selected(dc.get(), pictures.back().get());
      renderer.Begin(dc.get(), kRealScale, false);
      renderer.DrawShapes(lists.at(unit), 0, 0);
      for (int w = 0; w < 9; ++w) {
        auto neighbour = lists.find({unit.first + kUnitSize * (w % 3 - 1), unit.second + kUnitSize * (w / 3 - 1)});
        if (neighbour != lists.end()) renderer.DrawLabels(neighbour->second, (w % 3 - 1) * 960, -(w / 3 - 1) * 720);
      }
      renderer.End();
    }
    for (auto& [unit, list] : lists) FreeUnitDisplayList(list);
  }
}
BENCHMARK(DecodeAndRenderDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fenric_vector

int main(int argc, char** argv) {
  ::setenv("ZN_REGISTRY_ROOT", ZN_BUILD_REGISTRY, 0);
  // The loader program of this run serves this process alone.
  static zn_testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  const int result = RunWithRatios(argc, argv, "DecodeAndRenderDirectly");
  fenric_vector::LoaderHolder().reset();
  return result;
}
