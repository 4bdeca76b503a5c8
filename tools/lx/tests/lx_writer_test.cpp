// The LX writer on a small image of three segments, read back by the tests' own reader: every table,
// the pages' bytes, and each fixup's source and target, including a site that crosses a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tools/lx/lx_file.h"
#include "tools/lx/tests/lx_reader.h"

namespace {

using Kind = lx::Relocation::Kind;

// Segments are numbered from 0 here, while the reader numbers objects from 1, so target segment 1
// is read back as object 2.
lx::Relocation internal(Kind kind, std::uint32_t segment, std::uint32_t offset, std::uint32_t target_segment,
                        std::uint32_t target_offset) {
  lx::Relocation r;
  r.kind = kind;
  r.site = {segment, offset};
  r.target = {target_segment, target_offset};
  return r;
}

// The site is always in segment 0, the code, and the kind is always relative, which reads back as
// source type 8.
lx::Relocation import(std::uint32_t offset, const char* module, std::uint16_t ordinal) {
  lx::Relocation r;
  r.kind = Kind::relative;
  r.site = {0, offset};
  r.imported = true;
  r.module = module;
  r.ordinal = ordinal;
  return r;
}

// The segments cover three cases: code that fills one page and part of a second, data with 100
// bytes of file contents in 0x3000 of memory, and a stack with no bytes at all.
lx::LinkedImage small_image() {
  lx::LinkedImage image;
  image.name = "SMALL";
  lx::Segment code{0x10000, 5000, false, true, {}};
  code.bytes.resize(5000);
  // The pattern repeats only every 256 bytes, so bytes shifted by less than that show up in the
  // comparison.
  for (std::size_t i = 0; i < code.bytes.size(); ++i) code.bytes[i] = static_cast<std::uint8_t>(i * 7);
  lx::Segment data{0x20000, 0x3000, true, false, std::vector<std::uint8_t>(100, 0xAB)};
  lx::Segment stack{0x30000, 0x10000, true, false, {}};
  image.segments = {code, data, stack};
  // The sites are out of order on purpose of the expected rows below: offset 4094 covers bytes
  // 4094 to 4097 and so gives two fixups, at 4094 on page 0 and at -2 on page 1, while 4500
  // becomes 404 on page 1. The target 0x2FFF is the data's last byte of memory, far beyond its
  // file bytes.
  image.relocations = {internal(Kind::absolute, 0, 10, 1, 4),
                       internal(Kind::absolute, 0, 4094, 0, 0x20),
                       import(100, "DOSCALLS", 282),
                       import(200, "OTHER", 7),
                       internal(Kind::relative, 0, 300, 1, 0),
                       internal(Kind::absolute, 1, 0, 0, 0),
                       internal(Kind::absolute, 0, 4500, 1, 0x2FFF)};
  image.entry = {0, 16};
  // The offset equals the segment's size, one past its last byte, because the stack grows down
  // from there.
  image.stack_top = {2, 0x10000};
  return image;
}

TEST(LxWriter, EveryTableReadsBack) {
  const lx::LinkedImage image = small_image();
  const std::vector<std::uint8_t> file = lx::write_lx(image);
  const lx_reader::Module m = lx_reader::read(file);
  // Stops the test at the first fault, since the checks below rely on tables that were read whole.
  ASSERT_TRUE(m.faults.empty()) << m.faults.front();

  EXPECT_EQ(m.name, "SMALL");
  EXPECT_EQ(std::tie(m.eip_object, m.eip, m.esp_object, m.esp), std::make_tuple(1u, 16u, 3u, 0x10000u));
  ASSERT_EQ(m.objects.size(), 3u);
  const std::uint32_t flags[] = {0x2005, 0x2003, 0x2003}, pages[] = {2, 1, 0};
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.objects[i].base, image.segments[i].address) << i;
    EXPECT_EQ(m.objects[i].virtual_size, image.segments[i].memory_size) << i;
    EXPECT_EQ(m.objects[i].flags, flags[i]) << i;
    EXPECT_EQ(m.objects[i].page_count, pages[i]) << i;
    std::vector<std::uint8_t> expected = image.segments[i].bytes;
    expected.resize(image.segments[i].memory_size, 0);
    // The expected bytes are the image's own, so this also requires the writer to leave the
    // contents of fixup sites as they were.
    EXPECT_EQ(lx_reader::object_memory(m, file, i + 1), expected) << "object " << i + 1;
  }
  EXPECT_EQ(m.import_modules, (std::vector<std::string>{"DOSCALLS", "OTHER"}));

  // (page, offset, source, imported, object or module, offset or ordinal), each page's imports first.
  using Row = std::tuple<std::uint32_t, int, int, bool, std::uint32_t, std::uint32_t>;
  std::vector<Row> fixups;
  for (const lx_reader::Fixup& f : m.fixups)
    fixups.emplace_back(f.page, f.offset, f.source, f.imported, f.object_or_module, f.offset_or_ordinal);
  // After the imports, a page's fixups come by rising offset, not in the image's order: 300 stands
  // before 4094 here though it was given later. The data's only page is page 2, after the code's
  // two.
  const std::vector<Row> expected = {
      {0, 100, 8, true, 1, 282},    {0, 200, 8, true, 2, 7},    {0, 10, 7, false, 2, 4},       {0, 300, 8, false, 2, 0},
      {0, 4094, 7, false, 1, 0x20}, {1, -2, 7, false, 1, 0x20}, {1, 404, 7, false, 2, 0x2FFF}, {2, 0, 7, false, 1, 0}};
  EXPECT_EQ(fixups, expected);
}

// The site lies within the segment's 0x3000 bytes of memory, but a fixup needs all four of its
// bytes among the 100 that the segment brings, and 98 + 4 is 102.
TEST(LxWriter, RefusesAFixupBeyondItsSegmentsBytes) {
  lx::LinkedImage image = small_image();
  image.relocations.push_back(internal(Kind::absolute, 1, 98, 0, 0));  // two of its four bytes lie beyond
  EXPECT_THROW(lx::write_lx(image), lx::FormatError);
}

}  // namespace
