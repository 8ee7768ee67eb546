// Finding a named section in an ELF image, bounds-checked throughout.
#include <kernel/version.h>

#include <elf.h>
#include <cstring>

namespace kernel {

namespace {

// Reads a `T` at `offset` of `image`; false when it does not fit.
template <typename T>
bool ReadAt(std::string_view image, uint64_t offset, T& out) {
  // Subtracting after the first test cannot wrap, whereas offset + sizeof(T) could for an offset
  // near 2^64.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

// `size` bytes at `offset`, or nothing when they do not fit.
std::optional<std::string_view> Slice(std::string_view image, uint64_t offset, uint64_t size) {
  if (offset > image.size() || image.size() - offset < size) return std::nullopt;
  return image.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
}

// Both ELF classes use the same field names, so one body serves them. It reads the section name
// table first, then walks the headers until a name matches.
template <typename Ehdr, typename Shdr>
std::optional<std::string> FindSection(std::string_view image, std::string_view name) {
  Ehdr header;
  // The entry size must equal the structure's, because the walk below steps by sizeof(Shdr).
  if (!ReadAt(image, 0, header) || header.e_shentsize != sizeof(Shdr) || header.e_shstrndx == SHN_UNDEF ||
      header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  const auto section = [&](uint64_t index, Shdr& out) {
    return ReadAt(image, header.e_shoff + index * sizeof(Shdr), out);
  };
  Shdr names_header;
  if (!section(header.e_shstrndx, names_header)) return std::nullopt;
  const auto names = Slice(image, names_header.sh_offset, names_header.sh_size);
  if (!names) return std::nullopt;
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    Shdr candidate;
    if (!section(i, candidate)) return std::nullopt;
    // A bad name offset skips only this section, while an unreadable header ends the search.
    if (candidate.sh_name >= names->size()) continue;
    const std::string_view rest = names->substr(candidate.sh_name);
    // The name ends at its zero, or at the end of the table if there is none. A NOBITS section
    // occupies no bytes in the file, so it has no contents to return.
    if (rest.substr(0, rest.find('\0')) != name || candidate.sh_type == SHT_NOBITS) continue;
    const auto contents = Slice(image, candidate.sh_offset, candidate.sh_size);
    if (!contents) return std::nullopt;
    return std::string(*contents);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ElfSection(std::string_view image, std::string_view name) {
  // The size test comes first because the identification bytes are read directly. Only
  // little-endian is accepted, as the header fields are copied without swapping bytes.
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 || image[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  if (image[EI_CLASS] == ELFCLASS64) return FindSection<Elf64_Ehdr, Elf64_Shdr>(image, name);
  if (image[EI_CLASS] == ELFCLASS32) return FindSection<Elf32_Ehdr, Elf32_Shdr>(image, name);
  return std::nullopt;
}

}  // namespace kernel
