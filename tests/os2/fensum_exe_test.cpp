// FENSUM.EXE and FENSUMT.EXE as OS/2 would load them, checked by the tests' LX reader: the tables,
// the three objects, each fixup's source and target, and the imports against the Control Program
// services the programs call. Needs no OS/2 loader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/lx/tests/lx_reader.h"

namespace {

// The services by their DOSCALLS ordinals.
const std::map<std::uint32_t, std::string> SERVICES = {
    {234, "DosExit"},          {257, "DosClose"}, {263, "DosFindClose"},       {264, "DosFindFirst"},
    {265, "DosFindNext"},      {273, "DosOpen"},  {274, "DosQueryCurrentDir"}, {275, "DosQueryCurrentDisk"},
    {279, "DosQueryFileInfo"}, {281, "DosRead"},  {282, "DosWrite"},           {299, "DosAllocMem"}};

constexpr std::uint32_t READABLE = 1, WRITABLE = 2, EXECUTABLE = 4, BIG = 0x2000;

// A program's file and its module name.
struct Program {
  const char* path;
  const char* name;
};

class FensumExe : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    std::ifstream in(GetParam().path, std::ios::binary);
    ASSERT_TRUE(in) << GetParam().path;
    file = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    module = lx_reader::read(file);
    for (const std::string& fault : module.faults) ADD_FAILURE() << fault;
    ASSERT_EQ(module.objects.size(), 3u);
  }

  // The linked address of a fixup's site: its object's base, the page within it, the offset.
  std::uint32_t site_address(const lx_reader::Fixup& fixup) const {
    for (const lx_reader::Object& o : module.objects)
      if (fixup.page + 1 >= o.first_page && fixup.page + 1 < o.first_page + o.page_count)
        return o.base + (fixup.page + 1 - o.first_page) * 4096 + static_cast<std::uint32_t>(fixup.offset);
    ADD_FAILURE() << "fixup on page " << fixup.page + 1 << " of no object";
    return 0;
  }

  std::vector<std::uint8_t> file;
  lx_reader::Module module;
};

TEST_P(FensumExe, ObjectsEntryPointAndStack) {
  EXPECT_EQ(module.name, GetParam().name);
  EXPECT_EQ(module.module_flags, 0x0200u);  // a windowable console program
  const lx_reader::Object &code = module.objects[0], &data = module.objects[1], &stack = module.objects[2];
  EXPECT_EQ(code.flags, READABLE | EXECUTABLE | BIG);
  EXPECT_EQ(data.flags, READABLE | WRITABLE | BIG);
  EXPECT_EQ(stack.flags, READABLE | WRITABLE | BIG);
  EXPECT_EQ(code.base, 0x10000u);  // where OS/2 puts a program's first object
  EXPECT_EQ(stack.page_count, 0u);
  EXPECT_EQ(module.eip_object, 1u);
  EXPECT_LT(module.eip, code.virtual_size);
  EXPECT_EQ(module.esp_object, 3u);
  EXPECT_EQ(module.esp, stack.virtual_size);
  EXPECT_GE(stack.virtual_size, 0x10000u);
}

// Every import is a call (E8, a 32-bit distance; E9, the same as a jump, for a call in tail
// position) of one of the services, by ordinal from DOSCALLS, and every service is called.
TEST_P(FensumExe, ImportsAreCallsOfTheServices) {
  ASSERT_EQ(module.import_modules, (std::vector<std::string>{"DOSCALLS"}));
  std::set<std::string> called;
  const std::vector<std::uint8_t> code = lx_reader::object_memory(module, file, 1);
  for (const lx_reader::Fixup& f : module.fixups) {
    if (!f.imported) continue;
    EXPECT_EQ(f.object_or_module, 1u);
    const auto service = SERVICES.find(f.offset_or_ordinal);
    if (service == SERVICES.end()) {
      ADD_FAILURE() << "DOSCALLS." << f.offset_or_ordinal << " is no service of the program";
      continue;
    }
    called.insert(service->second);
    EXPECT_EQ(f.source, 8) << service->second << ": not a relative call";
    const std::uint32_t at = site_address(f) - module.objects[0].base;
    ASSERT_GE(at, 1u);
    ASSERT_LT(at, code.size());
    EXPECT_TRUE(code[at - 1] == 0xE8 || code[at - 1] == 0xE9) << service->second << " at " << std::hex << at;
  }
  std::set<std::string> all;
  for (const auto& [ordinal, name] : SERVICES) all.insert(name);
  EXPECT_EQ(called, all);
}

// Each internal fixup targets a place within its object, and at the objects' own bases the file
// holds what the fixup would write: the target's address, or its distance from the site's end. A
// site across a page boundary has its rest on the next page, with the same target.
TEST_P(FensumExe, InternalFixupsHoldTheirTargets) {
  std::size_t internal = 0;
  for (std::size_t i = 0; i < module.fixups.size(); ++i) {
    const lx_reader::Fixup& f = module.fixups[i];
    if (f.imported) continue;
    ++internal;
    ASSERT_GE(f.object_or_module, 1u);
    ASSERT_LE(f.object_or_module, module.objects.size());
    const lx_reader::Object& target = module.objects[f.object_or_module - 1];
    EXPECT_LE(f.offset_or_ordinal, target.virtual_size);
    if (f.offset < 0) {
      const bool begun = std::any_of(module.fixups.begin(), module.fixups.end(), [&](const lx_reader::Fixup& g) {
        return g.page + 1 == f.page && g.offset == f.offset + 4096 && g.object_or_module == f.object_or_module &&
               g.offset_or_ordinal == f.offset_or_ordinal && g.source == f.source;
      });
      EXPECT_TRUE(begun) << "the rest of a site on page " << f.page + 1 << " has no beginning";
      continue;
    }
    if (f.offset > 4092) continue;  // its value spans two pages; its rest is checked above
    const std::uint32_t address = target.base + f.offset_or_ordinal;
    const std::uint32_t expected = f.source == 7 ? address : address - (site_address(f) + 4);
    EXPECT_EQ(lx_reader::site_value(module, file, f), expected)
        << "fixup " << i << " on page " << f.page + 1 << " at " << f.offset;
  }
  EXPECT_GT(internal, 100u);  // the program's constants and data are addressed absolutely
}

INSTANTIATE_TEST_SUITE_P(Programs, FensumExe,
                         ::testing::Values(Program{FENSUM_EXE, "FENSUM"}, Program{FENSUMT_EXE, "FENSUMT"}),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
