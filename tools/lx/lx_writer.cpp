#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/lx/lx_file.h"

namespace lx {

namespace {

struct Out {
  std::vector<std::uint8_t> bytes;

  void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
  void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void pad_to(std::size_t size) { bytes.resize(std::max(bytes.size(), size), 0); }
  void name(std::string_view text) {
    if (text.size() > 127) throw FormatError("a name longer than 127 characters");
    u8(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
};

// A DOS program that says what the file is and ends with status 1: the 64-byte EXE header, then
// push cs / pop ds / mov dx, message / mov ah, 9 / int 21h / mov ax, 4C01h / int 21h.
std::vector<std::uint8_t> dos_stub() {
  static constexpr std::uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                          0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  static constexpr char message[] = "This program needs OS/2 2.0 or later.\r\n$";
  Out stub;
  const std::uint32_t size = 0x40 + sizeof code + sizeof message - 1;
  stub.u16(0x5A4D);                   // MZ
  stub.u16(size % 512);               // bytes in the last 512-byte page
  stub.u16((size + 511) / 512);       // pages
  stub.u16(0);                        // relocations
  stub.u16(4);                        // header paragraphs
  stub.u16(0x10), stub.u16(0x10);     // least and most paragraphs beyond the image: a stack of 256 bytes
  stub.u16((size - 0x40 + 15) / 16);  // SS after the image
  stub.u16(0x100);                    // SP
  stub.u16(0);                        // checksum
  stub.u16(0), stub.u16(0);           // IP, CS
  stub.u16(0x40);                     // relocation table
  stub.pad_to(0x40);
  stub.bytes.insert(stub.bytes.end(), std::begin(code), std::end(code));
  stub.bytes.insert(stub.bytes.end(), message, message + sizeof message - 1);
  return stub.bytes;
}

std::uint32_t pages_of(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + PAGE_SIZE - 1) / PAGE_SIZE); }

// One fixup record of one page, and the order the format asks for: imports before internal ones.
struct Fixup {
  std::int16_t offset;  // from the page's start; negative for the rest of a site the page before began
  const Relocation* relocation;
};

void write_fixup(Out& out, const Fixup& fixup, const std::map<std::string, std::uint32_t>& modules) {
  const Relocation& r = *fixup.relocation;
  out.u8(r.kind == Relocation::Kind::absolute ? SOURCE_OFFSET32 : SOURCE_RELATIVE32);
  if (r.imported) {
    const bool small = r.ordinal < 256;
    out.u8(TARGET_IMPORT_ORDINAL | (small ? TARGET_ORDINAL8 : 0));
    out.u16(static_cast<std::uint16_t>(fixup.offset));
    out.u8(modules.at(r.module));
    small ? out.u8(r.ordinal) : out.u16(r.ordinal);
  } else {
    const std::uint32_t object = r.target.segment + 1;
    out.u8(TARGET_INTERNAL | TARGET_OFFSET32 | (object > 255 ? TARGET_OBJECT16 : 0));
    out.u16(static_cast<std::uint16_t>(fixup.offset));
    object > 255 ? out.u16(object) : out.u8(object);
    out.u32(r.target.offset);
  }
}

}  // namespace

std::vector<std::uint8_t> write_lx(const LinkedImage& image) {
  // Logical pages: each segment's bytes from the file, the rest of its memory zeros the loader
  // adds. The fixups of every page, which a site across a page boundary has on both pages.
  std::vector<std::uint32_t> first_page;
  std::uint32_t page_count = 0;
  for (const Segment& segment : image.segments) {
    first_page.push_back(page_count);
    page_count += pages_of(segment.bytes.size());
  }
  std::map<std::string, std::uint32_t> modules;  // name -> ordinal in the import module table
  std::vector<std::string> module_names;
  std::vector<std::vector<Fixup>> fixups(page_count);
  for (const Relocation& r : image.relocations) {
    const Segment& segment = image.segments.at(r.site.segment);
    if (r.site.offset + 4 > segment.bytes.size()) throw FormatError("a fixup outside its segment's bytes");
    if (r.imported && modules.emplace(r.module, module_names.size() + 1).second) module_names.push_back(r.module);
    if (!r.imported && r.target.segment >= image.segments.size()) throw FormatError("a fixup to no segment");
    const std::uint32_t page = first_page[r.site.segment] + r.site.offset / PAGE_SIZE;
    const std::uint32_t within = r.site.offset % PAGE_SIZE;
    fixups[page].push_back(Fixup{static_cast<std::int16_t>(within), &r});
    if (within + 4 > PAGE_SIZE) fixups[page + 1].push_back(Fixup{static_cast<std::int16_t>(within - PAGE_SIZE), &r});
  }
  for (auto& page : fixups)
    std::stable_sort(page.begin(), page.end(), [](const Fixup& a, const Fixup& b) {
      return a.relocation->imported != b.relocation->imported ? a.relocation->imported : a.offset < b.offset;
    });

  Out out;
  out.bytes = dos_stub();
  out.pad_to(0x80);
  const std::size_t lx = out.bytes.size();
  out.put32(STUB_LX_OFFSET, static_cast<std::uint32_t>(lx));
  out.pad_to(lx + HEADER_SIZE);
  auto header = [&](std::size_t field, std::uint32_t value) { out.put32(lx + field, value); };
  auto here = [&] { return static_cast<std::uint32_t>(out.bytes.size() - lx); };
  out.bytes[lx] = 'L', out.bytes[lx + 1] = 'X';
  out.bytes[lx + 8] = 2;   // an 80386
  out.bytes[lx + 10] = 1;  // for OS/2
  header(H_MODULE_FLAGS, MODULE_WINDOW_COMPATIBLE);
  header(H_PAGES, page_count);
  header(H_EIP_OBJECT, image.entry.segment + 1);
  header(H_EIP, image.entry.offset);
  header(H_ESP_OBJECT, image.stack_top.segment + 1);
  header(H_ESP, image.stack_top.offset);
  header(H_PAGE_SIZE, PAGE_SIZE);
  header(H_PAGE_SHIFT, PAGE_SHIFT);

  // The loader section: object table, object page table, resident names, entry table.
  const std::uint32_t object_table = here();
  header(H_OBJECT_TABLE, object_table);
  header(H_OBJECTS, static_cast<std::uint32_t>(image.segments.size()));
  for (std::size_t i = 0; i < image.segments.size(); ++i) {
    const Segment& s = image.segments[i];
    out.u32(s.memory_size);
    out.u32(s.address);
    out.u32(OBJECT_READABLE | OBJECT_BIG | (s.writable ? OBJECT_WRITABLE : 0) | (s.executable ? OBJECT_EXECUTABLE : 0));
    out.u32(first_page[i] + 1);
    out.u32(pages_of(s.bytes.size()));
    out.u32(0);
  }
  header(H_PAGE_TABLE, here());
  const std::size_t page_table = out.bytes.size();
  out.pad_to(page_table + 8 * std::size_t{page_count});
  header(H_RESOURCE_TABLE, here());
  header(H_RESIDENT_NAMES, here());
  out.name(image.name);
  out.u16(0);  // the module name's ordinal
  out.u8(0);
  header(H_ENTRY_TABLE, here());
  out.u8(0);  // nothing exported
  header(H_LOADER_SIZE, here() - object_table);

  // The fixup section: page table (one entry more than pages), records, import module names, and
  // an import procedure table that holds no name, since every import is by ordinal.
  header(H_FIXUP_PAGES, here());
  const std::uint32_t fixup_start = here();
  const std::size_t fixup_pages = out.bytes.size();
  out.pad_to(fixup_pages + 4 * (std::size_t{page_count} + 1));
  header(H_FIXUP_RECORDS, here());
  const std::size_t records = out.bytes.size();
  for (std::uint32_t page = 0; page < page_count; ++page) {
    out.put32(fixup_pages + 4 * page, static_cast<std::uint32_t>(out.bytes.size() - records));
    for (const Fixup& fixup : fixups[page]) write_fixup(out, fixup, modules);
  }
  out.put32(fixup_pages + 4 * std::size_t{page_count}, static_cast<std::uint32_t>(out.bytes.size() - records));
  header(H_IMPORT_MODULES, here());
  header(H_IMPORT_MODULE_COUNT, static_cast<std::uint32_t>(module_names.size()));
  for (const std::string& module : module_names) out.name(module);
  header(H_IMPORT_PROCEDURES, here());
  out.u8(0);
  header(H_FIXUP_SIZE, here() - fixup_start);

  // The pages: each segment's bytes, every page on a boundary of 1 << PAGE_SHIFT.
  constexpr std::size_t ALIGN = std::size_t{1} << PAGE_SHIFT;
  out.pad_to((out.bytes.size() + ALIGN - 1) / ALIGN * ALIGN);
  const std::size_t data_pages = out.bytes.size();
  out.put32(lx + H_DATA_PAGES, static_cast<std::uint32_t>(data_pages));
  std::uint32_t page = 0;
  for (const Segment& s : image.segments) {
    for (std::size_t at = 0; at < s.bytes.size(); at += PAGE_SIZE, ++page) {
      out.pad_to((out.bytes.size() + ALIGN - 1) / ALIGN * ALIGN);
      const std::size_t size = std::min<std::size_t>(PAGE_SIZE, s.bytes.size() - at);
      out.put32(page_table + 8 * page, static_cast<std::uint32_t>((out.bytes.size() - data_pages) >> PAGE_SHIFT));
      out.bytes[page_table + 8 * page + 4] = static_cast<std::uint8_t>(size);
      out.bytes[page_table + 8 * page + 5] = static_cast<std::uint8_t>(size >> 8);
      // flags 0: a page of the file
      out.bytes.insert(out.bytes.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       s.bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
  }
  return out.bytes;
}

}  // namespace lx
