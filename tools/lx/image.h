// A linked 32-bit program as the LX writer takes it: its segments at the addresses they were linked
// at, every place that holds an address, and where it starts and where its stack ends.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lx {

// What the reader or the writer cannot carry, and why.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Segment {
  std::uint32_t address = 0;      // where the image was linked to run it
  std::uint32_t memory_size = 0;  // the bytes beyond bytes.size() are zeros
  bool writable = false, executable = false;
  std::vector<std::uint8_t> bytes;
};

// A place (segment, offset) whose address depends on where a segment is loaded.
struct Place {
  std::uint32_t segment = 0;  // index into LinkedImage::segments
  std::uint32_t offset = 0;
};

// Four bytes at site that hold the address of target (absolute) or its distance from the end of the
// four bytes (relative, as in a call). The target is a place of the image or an imported entry
// point, a module's procedure by ordinal.
struct Relocation {
  enum class Kind { absolute, relative } kind = Kind::absolute;
  Place site;
  bool imported = false;
  Place target;               // when not imported
  std::string module;         // when imported
  std::uint16_t ordinal = 0;  // when imported
};

struct LinkedImage {
  std::string name;  // the module name, upper case
  std::vector<Segment> segments;
  std::vector<Relocation> relocations;
  Place entry;
  Place stack_top;  // the initial stack pointer: the end of the stack's segment
};

}  // namespace lx
