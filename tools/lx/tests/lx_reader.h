// A reader of LX executables for the tests, written from the format's description apart from the
// writer: it walks every table the loader reads and reports each way the file departs from the
// format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lx_reader {

struct Object {
  std::uint32_t virtual_size, base, flags, first_page, page_count;  // first_page from 1
};

struct Page {
  std::uint32_t file_offset, size, flags;
};

// One fixup of one logical page (from 0): an internal target (object from 1, offset) or an import by
// ordinal (module from 1 in the import module table, ordinal).
struct Fixup {
  std::uint32_t page;
  std::int16_t offset;  // from the page's start, negative for a site that began on the page before
  std::uint8_t source;  // 7: 32-bit offset, 8: 32-bit self-relative
  bool imported;
  std::uint32_t object_or_module;
  std::uint32_t offset_or_ordinal;
};

struct Module {
  std::uint32_t module_flags = 0, eip_object = 0, eip = 0, esp_object = 0, esp = 0;
  std::string name;  // from the resident name table
  std::vector<Object> objects;
  std::vector<Page> pages;
  std::vector<Fixup> fixups;
  std::vector<std::string> import_modules;
  std::vector<std::string> faults;  // every departure from the format found; empty for a sound file
};

Module read(std::span<const std::uint8_t> file);

// The bytes of object (from 1) as the loader lays them out: its pages, zeros beyond.
std::vector<std::uint8_t> object_memory(const Module& module, std::span<const std::uint8_t> file, std::uint32_t object);

// The 32-bit value at a fixup's site in the file's own bytes, for a fixup wholly on its page.
std::uint32_t site_value(const Module& module, std::span<const std::uint8_t> file, const Fixup& fixup);

}  // namespace lx_reader
