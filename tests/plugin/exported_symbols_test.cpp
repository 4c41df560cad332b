// What the plug-in library offers the dynamic loader, read from its dynamic
// symbol table: the host's two entry points and nothing else, so that no
// global of the plug-in (its login password among them) is visible to the
// host or to any other library.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

template <typename T>
bool readAt(const std::vector<char> &file, uint64_t offset, T *out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(out, file.data() + offset, sizeof(T));
  return true;
}

// The names of the symbols the library defines for others to bind to;
// false when the file is not a 64-bit ELF object with a dynamic symbol table.
bool definedDynamicSymbols(const std::string &path, std::set<std::string> *names) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
  Elf64_Ehdr header;
  if (!readAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!readAt(file, header.e_shoff + i * header.e_shentsize, &sections[i])) return false;
  for (const Elf64_Shdr &table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size()) continue;
    const Elf64_Shdr &strings = sections[table.sh_link];
    for (uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= table.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (!readAt(file, table.sh_offset + at, &symbol)) return false;
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      if (symbol.st_name >= strings.sh_size) return false;
      const char *name = file.data() + strings.sh_offset + symbol.st_name;
      names->insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
    }
    return true;
  }
  return false;
}

TEST(PluginExports, OnlyTheTwoEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(definedDynamicSymbols(KAV_PLUGIN_DIR "/libkav_pi.so", &names));
  EXPECT_EQ(names, (std::set<std::string>{"create_pi", "destroy_pi"}));
}

}  // namespace
