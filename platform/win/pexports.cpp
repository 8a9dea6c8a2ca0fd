/*
 * Reads ELF section headers to list a file's exported names and to turn a loaded address into a
 * file position. Both public functions measure the file and check its header first, then pass the
 * measured length to ReadAt, which refuses ranges outside it. Listing opens its own file and loads
 * the whole section table, while the address lookup reads one header at a time from the caller's
 * file and moves its position.
 */
#include "platform/win/pexports.h"

#include <elf.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/pfile.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

s64 FileLength(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
}

// Reads size bytes at offset; false when any of them lies outside the file.
bool ReadAt(FILE* file, s64 length, u64 offset, u64 size, void* out) {
  // Compares size with what is left after offset, since adding the two could wrap. With length 100
  // and offset 90, size 10 passes and 11 fails. A negative length would turn huge in the cast, so
  // callers reject it beforehand.
  if (offset > u64(length) || size > u64(length) - offset) return false;
  if (fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
  return fread(out, 1, size, file) == size;
}

// A 64-bit little-endian ELF file, the only kind this platform runs.
bool ReadHeader(FILE* file, s64 length, Elf64_Ehdr* header) {
  if (!ReadAt(file, length, 0, sizeof *header, header)) return false;
  return memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
         header->e_ident[EI_DATA] == ELFDATA2LSB && header->e_shentsize == sizeof(Elf64_Shdr);
}

bool ReadSections(FILE* file, s64 length, const Elf64_Ehdr& header, std::vector<Elf64_Shdr>* sections) {
  sections->resize(header.e_shnum);
  return header.e_shnum == 0 ||
         ReadAt(file, length, header.e_shoff, u64(header.e_shnum) * sizeof(Elf64_Shdr), sections->data());
}

// An undefined section index marks an import, and local binding or hidden visibility keeps a
// symbol inside its own module.
bool IsExported(const Elf64_Sym& symbol) {
  int binding = ELF64_ST_BIND(symbol.st_info);
  int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
  return symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0 &&
         (binding == STB_GLOBAL || binding == STB_WEAK) &&
         (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

}  // namespace

bool PlatformListExports(const char* path, const std::function<void(const char*)>& onName) {
  FilePtr file(PlatformFopen(path, "rb"));
  if (!file) return false;
  s64 length = FileLength(file.get());
  Elf64_Ehdr header;
  std::vector<Elf64_Shdr> sections;
  if (length <= 0 || !ReadHeader(file.get(), length, &header) ||
      !ReadSections(file.get(), length, header, &sections)) {
    return false;
  }
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(Elf64_Sym)) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    if (table.sh_link >= sections.size()) return false;
    const Elf64_Shdr& strings = sections[table.sh_link];
    // Limits both sizes to the file length before they become allocations, so a damaged header
    // cannot ask for absurd amounts of memory.
    if (strings.sh_size > u64(length) || table.sh_size > u64(length)) return false;
    std::vector<char> names(strings.sh_size + 1, 0);
    std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
    if (!ReadAt(file.get(), length, strings.sh_offset, strings.sh_size, names.data()) ||
        !ReadAt(file.get(), length, table.sh_offset, symbols.size() * sizeof(Elf64_Sym), symbols.data())) {
      return false;
    }
    // The extra NUL at the end stops a name that runs off the table.
    for (const Elf64_Sym& symbol : symbols) {
      if (IsExported(symbol) && symbol.st_name < strings.sh_size) onName(names.data() + symbol.st_name);
    }
    return true;
  }
  return false;
}

s64 PlatformAddressToFileOffset(FILE* file, u64 sectionTable, u64 address) {
  s64 length = FileLength(file);
  Elf64_Ehdr header;
  if (length <= 0 || !ReadHeader(file, length, &header)) return -1;
  for (u32 i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadAt(file, length, sectionTable + u64(i) * sizeof section, sizeof section, &section)) return -1;
    // SHT_NOBITS sections such as .bss take memory but no bytes in the file, and address 0 marks
    // sections that are not loaded.
    if (section.sh_type == SHT_NOBITS || section.sh_addr == 0) continue;
    // A section at 0x1000 of size 0x200 and file offset 0x400 maps 0x1010 to 0x410; 0x1200 is
    // already outside.
    if (address >= section.sh_addr && address - section.sh_addr < section.sh_size) {
      return s64(section.sh_offset + (address - section.sh_addr));
    }
  }
  return -1;
}
