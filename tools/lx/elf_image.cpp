/*
 * Turns the bytes of a linked i386 ELF executable into a LinkedImage. The loadable segments are
 * read first, because every later address is turned into a segment and an offset within it.
 * Section headers then tell which segment each allocated section lies in, and the symbol table
 * gives the stack's end and the symbols that relocations refer to. Last, each relocation becomes a
 * fixup to an import or to a place in the image, or is dropped where loading cannot change its
 * value. Input that does not fit ends in a FormatError.
 */
#include "tools/lx/elf_image.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace lx {

namespace {

// ELF32, as the System V ABI for i386 lays it out.
constexpr std::uint16_t ET_EXEC = 2, EM_386 = 3;
constexpr std::uint32_t PT_LOAD = 1, PF_X = 1, PF_W = 2;
constexpr std::uint32_t SHT_SYMTAB = 2, SHT_REL = 9, SHF_ALLOC = 2;
constexpr std::uint16_t SHN_UNDEF = 0, SHN_LORESERVE = 0xFF00;
constexpr std::uint32_t R_386_NONE = 0, R_386_32 = 1, R_386_PC32 = 2, R_386_PLT32 = 4;

// Little-endian reads from a span of bytes: the whole file, and further down the bytes of one
// segment.
struct Bytes {
  std::span<const std::uint8_t> file;

  std::uint32_t get(std::size_t at, std::size_t width) const {
    // The width is compared with what is left after at, since at + width could wrap around where
    // size_t has 32 bits.
    if (at > file.size() || width > file.size() - at) throw FormatError("the ELF file is cut short");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{file[at + i]} << (8 * i);
    return value;
  }
  std::uint32_t u32(std::size_t at) const { return get(at, 4); }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(get(at, 2)); }
  // The view points into the file's bytes, so symbol names hold only as long as those do. A name
  // without a closing NUL ends with the file.
  std::string_view text(std::size_t at) const {
    if (at >= file.size()) throw FormatError("a name lies outside the ELF file");
    const char* start = reinterpret_cast<const char*>(file.data() + at);
    return {start, strnlen(start, file.size() - at)};
  }
};

// Section header fields as the file holds them; the name and the alignment are not kept.
struct Section {
  std::uint32_t type, flags, address, offset, size, link, info, entry_size;
};

struct Symbol {
  std::string_view name;
  std::uint32_t value;
  std::uint16_t section;
};

// MODULE.ORDINAL, as the program's declarations of imported procedures name them.
std::optional<std::pair<std::string, std::uint16_t>> import_of(std::string_view name) {
  // The last dot divides the name, so a module name may hold dots itself. "DOSCALLS.282" gives
  // DOSCALLS and 282, while "X.", "X.0", "X.12a" and "X.65536" give nothing.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  unsigned ordinal = 0;
  const std::string_view digits = name.substr(dot + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ordinal);
  if (error != std::errc{} || end != digits.data() + digits.size() || ordinal == 0 || ordinal > 0xFFFF)
    return std::nullopt;
  return std::pair{std::string(name.substr(0, dot)), static_cast<std::uint16_t>(ordinal)};
}

}  // namespace

LinkedImage read_elf_image(std::span<const std::uint8_t> file, const std::string& name,
                           const std::string& stack_symbol) {
  const Bytes elf{file};
  if (elf.u32(0) != 0x464C457F || elf.u16(4) != 0x0101)  // ELFCLASS32, ELFDATA2LSB
    throw FormatError("not a 32-bit little-endian ELF file");
  if (elf.u16(16) != ET_EXEC || elf.u16(18) != EM_386) throw FormatError("not an i386 executable");

  LinkedImage image;
  image.name = name;
  const std::uint32_t ph_offset = elf.u32(28), sh_offset = elf.u32(32);
  const std::uint16_t ph_size = elf.u16(42), ph_count = elf.u16(44), sh_size = elf.u16(46), sh_count = elf.u16(48);
  for (std::uint16_t i = 0; i < ph_count; ++i) {
    const std::size_t at = ph_offset + std::size_t{i} * ph_size;
    if (elf.u32(at) != PT_LOAD) continue;
    Segment segment;
    const std::uint32_t offset = elf.u32(at + 4), file_size = elf.u32(at + 16), flags = elf.u32(at + 24);
    segment.address = elf.u32(at + 8);
    segment.memory_size = elf.u32(at + 20);
    segment.writable = (flags & PF_W) != 0;
    segment.executable = (flags & PF_X) != 0;
    // A segment may take more memory than it has bytes in the file, the rest being zeros, but
    // never less. The range has to be checked before the copy below, which would otherwise run
    // past the file's end.
    if (file_size > segment.memory_size || offset > file.size() || file_size > file.size() - offset)
      throw FormatError("a segment lies outside the ELF file");
    segment.bytes.assign(file.begin() + offset, file.begin() + offset + file_size);
    image.segments.push_back(std::move(segment));
  }
  if (image.segments.empty()) throw FormatError("the ELF file has no loadable segment");

  // The place of an address within a given segment, or within whichever holds it.
  auto place_in = [&image](std::uint32_t segment, std::uint32_t address) -> std::optional<Place> {
    const Segment& s = image.segments[segment];
    // The address just past the end is accepted too: a segment at 0x10000 with 0x2000 bytes takes
    // 0x12000 as offset 0x2000. The ends of sections and of the stack need this.
    if (address < s.address || address - s.address > s.memory_size) return std::nullopt;
    return Place{segment, address - s.address};
  };
  // Here the end does not count, so an address where one segment stops and the next starts belongs
  // to the one that starts there.
  auto place_of = [&](std::uint32_t address, const char* what) {
    for (std::uint32_t i = 0; i < image.segments.size(); ++i)
      if (const auto place = place_in(i, address); place && place->offset < image.segments[i].memory_size)
        return *place;
    throw FormatError(std::string(what) + " lies in no segment");
  };

  std::vector<Section> sections(sh_count);
  for (std::uint16_t i = 0; i < sh_count; ++i) {
    const std::size_t at = sh_offset + std::size_t{i} * sh_size;
    sections[i] = Section{elf.u32(at + 4),  elf.u32(at + 8),  elf.u32(at + 12), elf.u32(at + 16),
                          elf.u32(at + 20), elf.u32(at + 24), elf.u32(at + 28), elf.u32(at + 36)};
  }
  // The segment of each allocated section: the one its addresses fall in.
  std::vector<std::optional<std::uint32_t>> segment_of(sh_count);
  // Section 0 is ELF's reserved null entry. A section belongs to a segment only if both its start
  // and its end fall in it; sections that are not allocated keep no segment.
  for (std::uint16_t i = 1; i < sh_count; ++i) {
    if ((sections[i].flags & SHF_ALLOC) == 0) continue;
    for (std::uint32_t s = 0; s < image.segments.size(); ++s)
      if (place_in(s, sections[i].address) && place_in(s, sections[i].address + sections[i].size)) segment_of[i] = s;
  }

  std::vector<Symbol> symbols;
  for (const Section& table : sections) {
    if (table.type != SHT_SYMTAB) continue;
    if (table.link >= sh_count || table.entry_size != 16) throw FormatError("a malformed symbol table");
    const std::uint32_t strings = sections[table.link].offset;
    // Entries are kept in the table's order, the null one included, because relocations name their
    // symbols by index.
    for (std::uint32_t at = table.offset; at + 16 <= table.offset + table.size; at += 16)
      symbols.push_back(Symbol{elf.text(strings + elf.u32(at)), elf.u32(at + 4), elf.u16(at + 14)});
  }

  image.entry = place_of(elf.u32(24), "the entry point");
  bool stack_found = false;
  for (const Symbol& symbol : symbols) {
    // Undefined and reserved section indexes, absolute symbols among them, name no section whose
    // segment could be looked up.
    if (symbol.name != stack_symbol || symbol.section == SHN_UNDEF || symbol.section >= SHN_LORESERVE) continue;
    const auto segment = segment_of.at(symbol.section);
    // place_in rather than place_of, since the stack's end may be the first address past its
    // segment.
    const auto place = segment ? place_in(*segment, symbol.value) : std::nullopt;
    if (!place) throw FormatError("the stack's end lies in no segment");
    image.stack_top = *place;
    stack_found = true;
  }
  if (!stack_found) throw FormatError("no symbol " + stack_symbol + " marks the stack's end");

  for (std::uint16_t r = 0; r < sh_count; ++r) {
    const Section& rel = sections[r];
    // The info field names the section that the relocations apply to. Those for sections that are
    // not loaded, such as debug information, have no place in the image.
    if (rel.type != SHT_REL || rel.info >= sh_count || (sections[rel.info].flags & SHF_ALLOC) == 0) continue;
    if (rel.entry_size != 8) throw FormatError("a malformed relocation section");
    for (std::uint32_t at = rel.offset; at + 8 <= rel.offset + rel.size; at += 8) {
      const std::uint32_t site_address = elf.u32(at), info = elf.u32(at + 4);
      // The low byte is the type and the upper 24 bits are the symbol: 0x00000502 is type 2,
      // R_386_PC32, against symbol 5.
      const std::uint32_t type = info & 0xFF, symbol_index = info >> 8;
      if (type == R_386_NONE) continue;
      if (type != R_386_32 && type != R_386_PC32 && type != R_386_PLT32)
        throw FormatError("relocation type " + std::to_string(type) + " cannot be carried (build without -fpic)");
      if (symbol_index >= symbols.size()) throw FormatError("a relocation names no symbol");
      const Symbol& symbol = symbols[symbol_index];
      if (symbol.section >= SHN_LORESERVE) continue;  // an absolute value: nothing to fix up

      Relocation relocation;
      relocation.kind = type == R_386_32 ? Relocation::Kind::absolute : Relocation::Kind::relative;
      relocation.site = place_of(site_address, "a relocation");
      const Segment& site_segment = image.segments[relocation.site.segment];
      // The four bytes must come from the file, not from the zeros after them: the stored value is
      // read from there, and write_lx makes pages only for those bytes.
      if (relocation.site.offset + 4 > site_segment.bytes.size())
        throw FormatError("a relocation lies outside the file's bytes of its segment");
      if (symbol.section == SHN_UNDEF) {
        const auto import = import_of(symbol.name);
        if (!import) throw FormatError("undefined symbol " + std::string(symbol.name));
        relocation.imported = true;
        relocation.module = import->first;
        relocation.ordinal = import->second;
      } else {
        // The linker has written the target's address, or its distance from the end of the site.
        const std::uint32_t stored = Bytes{site_segment.bytes}.u32(relocation.site.offset);
        // A call whose site is 0x10010 and holds 0xFEC leads to 0xFEC + 0x10010 + 4 = 0x11000.
        // Distances backwards work as well, as the unsigned sum wraps.
        const std::uint32_t target = relocation.kind == Relocation::Kind::absolute ? stored : stored + site_address + 4;
        // The symbol's section decides the segment, not the address alone: a target at the very
        // end of one segment may also be the start of the next, and the two can be loaded apart.
        const auto segment = segment_of.at(symbol.section);
        const auto place = segment ? place_in(*segment, target) : std::nullopt;
        if (!place) throw FormatError("the target of a relocation lies outside its symbol's segment");
        relocation.target = *place;
        // A distance within one segment stays what it is wherever the segment is loaded.
        if (relocation.kind == Relocation::Kind::relative && place->segment == relocation.site.segment) continue;
      }
      // What is left are addresses, distances to another segment and imports, all of which depend
      // on where things are loaded.
      image.relocations.push_back(std::move(relocation));
    }
  }
  return image;
}

}  // namespace lx
