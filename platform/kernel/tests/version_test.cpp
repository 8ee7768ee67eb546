#include <kernel/error.h>
#include <kernel/version.h>

#include "command_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Built during static initialisation, so ZN_BINARY_DIR has to be in the environment before the
// program starts.
const std::string kSample = std::string(std::getenv("ZN_BINARY_DIR")) + "/bin/zn_version_sample";

std::vector<char> Block(const std::string& path) {
  // Starts non-zero to prove that the size call writes a zero here, even when it finds no block.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfo(path.c_str(), handle, size, block.data())) block.clear();
  return block;
}

std::u16string Query(const std::vector<char>& block, const char* sub_block) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), sub_block, &value, &length)) return u"<none>";
  // The length counts UTF-16 units with the closing zero, which is checked and then cut off:
  // "Version sample" arrives as 15 units and leaves as 14.
  const std::u16string text(static_cast<const char16_t*>(value), length);
  EXPECT_EQ(text.back(), u'\0');
  return text.substr(0, text.size() - 1);
}

TEST(VersionInfo, ToolsReadTheSectionFromOutside) {
  const std::string expected =
      "ProductName=ZendraNet テスト\nFileDescription=Version sample\nLegalCopyright=(C) Velmora Corporation\n"
      "ProductVersion=3, 1, 4, 15\nFileVersion=3, 1, 4, 15\n";
  const std::string dump = testing::TempDir() + "zversion-dump";
  CommandOutput("objcopy -O binary --only-section=.zversion '" + kSample + "' '" + dump + "'");
  std::ifstream in(dump, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(dump);
  // A zero byte ends the lines; address-sanitizer builds pad the section with more.
  EXPECT_EQ(bytes.substr(0, expected.size() + 1), expected + '\0');
  // Past the text only zeros may follow, however long the padding is.
  EXPECT_EQ(bytes.find_first_not_of('\0', expected.size()), std::string::npos);
  EXPECT_NE(CommandOutput("readelf -p .zversion '" + kSample + "'").find("ProductVersion=3, 1, 4, 15"),
            std::string::npos);
}

TEST(VersionInfo, ReaderGivesTheJapaneseStringTable) {
  const auto block = Block(kSample);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\ProductName"), u"ZendraNet テスト");
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\FileDescription"), u"Version sample");
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\LegalCopyright"), u"(C) Velmora Corporation");
  // Upper-case hex digits and a lower-case name still match: keys are compared without regard to
  // case.
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104B0\\productversion"), u"3, 1, 4, 15");
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\FileVersion"), u"3, 1, 4, 15");
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\Comments"), u"<none>");
  // Another language's table is not answered from the Japanese one.
  EXPECT_EQ(Query(block, "\\StringFileInfo\\040904b0\\ProductName"), u"<none>");
  EXPECT_EQ(Query(block, "\\StringFileInfo\\041104b0\\"), u"<none>");

  // One byte too few is refused with an error, not filled in part.
  std::vector<char> small(block.size() - 1);
  EXPECT_FALSE(GetFileVersionInfo(kSample.c_str(), 0, static_cast<DWORD>(small.size()), small.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(VersionInfo, FilesWithoutASectionHaveNoBlock) {
  EXPECT_EQ(GetFileVersionInfoSize((std::string(std::getenv("ZN_BINARY_DIR")) + "/bin/zn_kernel_file_tests").c_str(),
                                   nullptr),
            0u);
  // A file that exists without the section and a file that does not exist give different errors.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSize("/nonexistent/ZenNet", nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(VersionInfo, ElfSectionRefusesDamagedImages) {
  std::ifstream in(kSample, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  // The whole image has to work first, or the refusals below would prove nothing.
  ASSERT_TRUE(kernel::ElfSection(image, ".zversion").has_value());
  // The cuts include an empty image, one a byte short of the 64-byte ELF header, and one that
  // lacks only its last byte.
  for (size_t cut : {size_t{0}, size_t{16}, size_t{63}, image.size() / 2, image.size() - 1})
    EXPECT_FALSE(kernel::ElfSection(image.substr(0, cut), ".zversion").has_value()) << cut;
  std::string bad_class = image;
  // Byte 4 of an ELF file is its class, 1 for 32-bit and 2 for 64-bit; 9 is neither.
  bad_class[4] = 9;
  EXPECT_FALSE(kernel::ElfSection(bad_class, ".zversion").has_value());
}

}  // namespace
