/*
 * Walks an LX executable from the MZ stub through the header and its tables to the fixup records,
 * and gathers what it finds in a Module. A departure from the format adds a line to the module's
 * faults and the walk goes on, so one run can report several; only a missing LX header ends it
 * early. The cursor shares that fault list, so a read past the end is reported too. object_memory
 * and site_value go back to the file's bytes through the page offsets that read worked out, so
 * they need the same bytes read was given and a module without faults.
 */
#include "tools/lx/tests/lx_reader.h"

#include <algorithm>

namespace lx_reader {

namespace {

constexpr std::uint32_t PAGE = 4096;

struct Cursor {
  std::span<const std::uint8_t> file;
  std::vector<std::string>& faults;

  // Builds the value from the lowest byte up, so the host's byte order plays no part. A read that
  // would pass the file's end records a fault and gives 0, which also ends the entry table's loop
  // in read.
  std::uint32_t get(std::size_t at, int width) const {
    if (at + width > file.size()) {
      faults.push_back("a read at " + std::to_string(at) + " beyond the file's end");
      return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint32_t{file[at + i]} << (8 * i);
    return value;
  }
  std::uint32_t u8(std::size_t at) const { return get(at, 1); }
  std::uint32_t u16(std::size_t at) const { return get(at, 2); }
  std::uint32_t u32(std::size_t at) const { return get(at, 4); }
  std::string text(std::size_t at, std::size_t length) const {
    // Unlike get, this gives an empty string without a fault when the text would pass the end.
    if (at + length > file.size()) return {};
    return std::string(reinterpret_cast<const char*>(file.data() + at), length);
  }
};

}  // namespace

Module read(std::span<const std::uint8_t> file) {
  Module m;
  const Cursor c{file, m.faults};
  auto fault = [&m](const std::string& text) { m.faults.push_back(text); };
  if (c.u16(0) != 0x5A4D) fault("no MZ stub");
  const std::uint32_t lx = c.u32(0x3C);
  if (c.text(lx, 2) != "LX") {
    fault("no LX header where the stub points");
    return m;
  }
  // Header fields, and the table offsets most of them hold, count from the LX header and not from
  // the file's start, hence the lx added here and again at each table.
  auto h = [&](std::size_t field) { return c.u32(lx + field); };
  if (c.u8(lx + 2) != 0 || c.u8(lx + 3) != 0 || h(0x04) != 0) fault("not little-endian LX level 0");
  if (c.u16(lx + 8) < 1 || c.u16(lx + 8) > 3) fault("an unknown processor type");
  if (c.u16(lx + 10) != 1) fault("not for OS/2");
  m.module_flags = h(0x10);
  if ((m.module_flags & 0x00038000) != 0) fault("not a program module");
  if ((m.module_flags & 0x2000) != 0) fault("marked not loadable");
  if (h(0x28) != PAGE) fault("a page size other than 4096");
  const std::uint32_t shift = h(0x2C);
  if (shift > 12) fault("a page offset shift beyond 12");
  m.eip_object = h(0x18), m.eip = h(0x1C), m.esp_object = h(0x20), m.esp = h(0x24);

  const std::uint32_t object_count = h(0x44), page_count = h(0x14);
  for (std::uint32_t i = 0; i < object_count; ++i) {
    const std::size_t at = lx + h(0x40) + 24 * std::size_t{i};
    m.objects.push_back(Object{c.u32(at), c.u32(at + 4), c.u32(at + 8), c.u32(at + 12), c.u32(at + 16)});
    if (c.u32(at + 20) != 0) fault("object " + std::to_string(i + 1) + ": reserved field not zero");
  }
  // The objects' pages follow each other in the page table, and all of them are in it.
  std::uint32_t expected_page = 1;
  for (std::size_t i = 0; i < m.objects.size(); ++i) {
    const Object& o = m.objects[i];
    const std::string name = "object " + std::to_string(i + 1);
    // An object without pages, such as a stack, may hold any first_page, since it takes none from
    // the table.
    if (o.page_count > 0 && o.first_page != expected_page) fault(name + ": pages out of order");
    // The size is rounded up to whole pages: 5000 bytes allow two pages (8192 is within 9095) but
    // not three (12288). Fewer pages are fine, as the rest of the object is zeros.
    if (std::uint64_t{o.page_count} * PAGE > std::uint64_t{o.virtual_size} + PAGE - 1)
      fault(name + ": more pages than its size");
    if (o.base % 0x10000 != 0) fault(name + ": base not on a 64 KiB boundary");
    if (i > 0 && o.base < m.objects[i - 1].base + m.objects[i - 1].virtual_size) fault(name + ": overlaps");
    expected_page += o.page_count;
  }
  if (expected_page - 1 != page_count) fault("the header's page count differs from the objects'");

  // This offset counts from the file's start, unlike the tables' offsets, so lx is not added to
  // it.
  const std::uint32_t data_pages = h(0x80);
  for (std::uint32_t p = 0; p < page_count; ++p) {
    const std::size_t at = lx + h(0x48) + 8 * std::size_t{p};
    Page page{data_pages + (c.u32(at) << shift), c.u16(at + 4), c.u16(at + 6)};
    if (page.flags != 0) fault("page " + std::to_string(p + 1) + ": not a page of the file");
    if (page.size > PAGE || page.file_offset + std::size_t{page.size} > file.size())
      fault("page " + std::to_string(p + 1) + ": beyond the file");
    m.pages.push_back(page);
  }

  // Resident names: the module name with ordinal 0, then the end.
  std::size_t names = lx + h(0x58);
  // A length byte comes before the name and a 16-bit ordinal after it: for SMALL the length is 5,
  // the ordinal lies at names + 6 and the table's closing zero at names + 8.
  m.name = c.text(names + 1, c.u8(names));
  names += 1 + c.u8(names);
  if (c.u16(names) != 0) fault("the module name has an ordinal");
  if (c.u8(names + 2) != 0) fault("the resident name table holds more than the module name");

  // Entry table: bundles until a zero count.
  for (std::size_t at = lx + h(0x5C); c.u8(at) != 0 && at < file.size();) {
    // The type decides how far to step: an unused bundle is two bytes, one of 32-bit entries has
    // four bytes and then five for each entry.
    const std::uint32_t count = c.u8(at), type = c.u8(at + 1) & 0x7F;
    if (type == 0)
      at += 2;
    else if (type == 3)
      at += 4 + 5 * count;
    else
      at += 4 + 3 * count, fault("an entry bundle of type " + std::to_string(type));
  }

  // Import modules.
  const std::uint32_t modules = h(0x74);
  std::size_t at = lx + h(0x70);
  for (std::uint32_t i = 0; i < modules; ++i) {
    const std::uint32_t length = c.u8(at);
    m.import_modules.push_back(c.text(at + 1, length));
    at += 1 + length;
  }
  if (at > lx + h(0x78)) fault("the import module table runs into the procedure table");
  if (h(0x68) + h(0x30) < h(0x78)) fault("the fixup section's size ends before the procedure table");
  if (h(0x58) < h(0x40) || h(0x68) != h(0x40) + h(0x38)) fault("the loader section's size is not its tables'");

  // Fixup records, page by page.
  const std::size_t fixup_pages = lx + h(0x68), records = lx + h(0x6C);
  for (std::uint32_t p = 0; p < page_count; ++p) {
    // The table has one entry more than there are pages; a page's records end where the next
    // page's begin, and the extra entry closes the last page.
    const std::uint32_t begin = c.u32(fixup_pages + 4 * p), end = c.u32(fixup_pages + 4 * (p + 1));
    if (end < begin) {
      fault("fixup page table not in order at page " + std::to_string(p + 1));
      continue;
    }
    for (std::size_t r = records + begin; r < records + end;) {
      Fixup f{};
      f.page = p;
      f.source = static_cast<std::uint8_t>(c.u8(r));
      const std::uint32_t flags = c.u8(r + 1);
      if ((f.source & 0x20) != 0) fault("a source list (not written here)");
      // The cast restores the sign: 0xFFFE becomes -2, a site whose first two bytes lie on the
      // page before.
      f.offset = static_cast<std::int16_t>(c.u16(r + 2));
      r += 4;
      const std::uint32_t target = flags & 3;
      if (f.source != 7 && f.source != 8) fault("source type " + std::to_string(f.source));
      if ((flags & 0x0C) != 0) fault("an additive or reserved target flag");
      const bool wide_number = (flags & 0x40) != 0;
      f.object_or_module = wide_number ? c.u16(r) : c.u8(r);
      r += wide_number ? 2 : 1;
      if (target == 0) {
        const bool wide = (flags & 0x10) != 0;
        f.offset_or_ordinal = wide ? c.u32(r) : c.u16(r);
        r += wide ? 4 : 2;
      } else if (target == 1) {
        f.imported = true;
        // The one-byte flag is tested first and wins over the four-byte one; with neither set the
        // ordinal takes two bytes.
        const int width = (flags & 0x80) != 0 ? 1 : (flags & 0x10) != 0 ? 4 : 2;
        f.offset_or_ordinal = c.get(r, width);
        r += width;
      } else {
        fault("target type " + std::to_string(target) + " (not written here)");
        // The length of such a record is not known here, so the rest of this page's records is
        // given up; the next page starts afresh from its own table entry.
        break;
      }
      m.fixups.push_back(f);
    }
  }
  if (!m.fixups.empty() && c.u32(fixup_pages + 4 * std::size_t{page_count}) == 0) fault("no end of the records");
  return m;
}

std::vector<std::uint8_t> object_memory(const Module& module, std::span<const std::uint8_t> file,
                                        std::uint32_t object) {
  // Objects count from 1; a number outside the table, 0 included, makes at throw.
  const Object& o = module.objects.at(object - 1);
  // Room for whole pages first, so that the last page can be copied in full, then cut to the
  // virtual size: 5000 bytes with two pages start as 8192. Bytes a short page lacks stay zero.
  std::vector<std::uint8_t> memory(std::max<std::size_t>(o.virtual_size, std::size_t{o.page_count} * PAGE), 0);
  for (std::uint32_t i = 0; i < o.page_count; ++i) {
    const Page& page = module.pages.at(o.first_page - 1 + i);
    std::copy_n(file.begin() + page.file_offset, page.size, memory.begin() + std::size_t{i} * PAGE);
  }
  memory.resize(o.virtual_size);
  return memory;
}

std::uint32_t site_value(const Module& module, std::span<const std::uint8_t> file, const Fixup& fixup) {
  const Page& page = module.pages.at(fixup.page);
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(fixup.offset + i);
    // Bytes past those the file holds for the page count as zero, as they do in object_memory.
    const std::uint32_t byte = at < page.size ? file[page.file_offset + at] : 0;
    value |= byte << (8 * i);
  }
  return value;
}

}  // namespace lx_reader
