// A skin manager created by class identifier over skin files written into a
// temporary folder, with pictures made by netpbm's encoders.
#pragma once

#include <TarkelSkinManager/TarkelSkinManager.h>
#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/activation.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tarkel_skin_test {

using automation::Bstr;

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a netpbm pipeline writing `path`; the picture must come out.
inline void MakePicture(const std::filesystem::path& path, const std::string& pipeline) {
  std::filesystem::create_directories(path.parent_path());
  zn_testing::RunCommand(pipeline + " > '" + path.string() + "' 2>/dev/null");
  ASSERT_GT(std::filesystem::file_size(path), 0u) << pipeline;
}

// A `width` x `height` 24-bit BMP of one colour.
inline void MakeBmp(const std::filesystem::path& path, int width, int height) {
  MakePicture(path, "ppmmake rgb:40/80/c0 " + std::to_string(width) + " " + std::to_string(height) + " | ppmtobmp");
}

// The skin document around the given window items.
inline std::string Skin(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin>\n" + items + "</Skin>\n";
}

// An edge element: "Absolute" with a value, or "Relative" to a side.
inline std::string Abs(const char* edge, const std::string& value) {
  return "<" + std::string(edge) + " Attr=\"Absolute\"><Value>" + value + "</Value></" + edge + ">";
}
inline std::string Rel(const char* edge, const std::string& id, const std::string& side,
                       const std::string& space = "") {
  std::string xml = "<" + std::string(edge) + " Attr=\"Relative\"><ID>" + id + "</ID><Side>" + side + "</Side>";
  if (!space.empty()) xml += "<Space>" + space + "</Space>";
  return xml + "</" + edge + ">";
}
inline std::string Item(const std::string& id, const std::string& layout, const std::string& more = "") {
  return "<ObjectItem><ObjectID>" + id + "</ObjectID><Layout>" + layout + "</Layout>" + more + "</ObjectItem>\n";
}

struct SkinTest : ::testing::Test {
  zn_testing::TempDir dir;
  com::ComPtr<ITarkelSkin> skin;

  void SetUp() override { ASSERT_EQ(com::CreateInstance(CLSID_TarkelSkin, &skin), S_OK); }

  std::filesystem::path SkinFile() const { return dir.path() / "Skin" / "default.xml"; }
  HRESULT Load(const std::filesystem::path& path) { return skin->Load(Bstr::FromUtf8(path.string()).Get()); }
  HRESULT LoadSkin(const std::string& xml) {
    WriteBytes(SkinFile(), xml);
    return Load(SkinFile());
  }

  // The rectangle GetRect writes, or nothing when it leaves it unwritten.
  std::optional<RECT> Rect(const std::u16string& id) {
    RECT rect{-99999, -99999, -99999, -99999};
    EXPECT_EQ(skin->GetRect(Bstr(id).Get(), &rect), S_OK);
    if (rect.left == -99999 && rect.top == -99999) return std::nullopt;
    return rect;
  }
  std::optional<std::u16string> Info(const std::u16string& id, const std::u16string& path) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(skin->GetInfo(Bstr(id).Get(), Bstr(path).Get(), &v), S_OK);
    if (v.vt == VT_EMPTY) return std::nullopt;
    EXPECT_EQ(v.vt, VT_BSTR);
    std::u16string text(automation::BstrView(v.bstrVal));
    VariantClear(&v);
    return text;
  }
};

inline std::string Show(const std::optional<RECT>& r) {
  if (!r) return "unwritten";
  return "(" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " + std::to_string(r->right) + ", " +
         std::to_string(r->bottom) + ")";
}

}  // namespace tarkel_skin_test
