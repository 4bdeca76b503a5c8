// The LX executable format of 32-bit OS/2: the DOS stub and the header, and the tables this writer
// fills. Offsets of the header's fields and the values used here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/lx/image.h"

namespace lx {

inline constexpr std::uint32_t PAGE_SIZE = 4096;
inline constexpr std::uint32_t PAGE_SHIFT = 9;  // pages of the file start on 512-byte boundaries

// Fields of the LX header, from its start.
inline constexpr std::size_t HEADER_SIZE = 0xAC;
inline constexpr std::size_t H_MODULE_FLAGS = 0x10, H_PAGES = 0x14, H_EIP_OBJECT = 0x18, H_EIP = 0x1C,
                             H_ESP_OBJECT = 0x20, H_ESP = 0x24, H_PAGE_SIZE = 0x28, H_PAGE_SHIFT = 0x2C,
                             H_FIXUP_SIZE = 0x30, H_LOADER_SIZE = 0x38, H_OBJECT_TABLE = 0x40, H_OBJECTS = 0x44,
                             H_PAGE_TABLE = 0x48, H_RESOURCE_TABLE = 0x50, H_RESIDENT_NAMES = 0x58,
                             H_ENTRY_TABLE = 0x5C, H_FIXUP_PAGES = 0x68, H_FIXUP_RECORDS = 0x6C,
                             H_IMPORT_MODULES = 0x70, H_IMPORT_MODULE_COUNT = 0x74, H_IMPORT_PROCEDURES = 0x78,
                             H_DATA_PAGES = 0x80;
// Where the DOS stub keeps the offset of the LX header.
inline constexpr std::size_t STUB_LX_OFFSET = 0x3C;

// A windowable console program (it runs in a window of the desktop or full screen).
inline constexpr std::uint32_t MODULE_WINDOW_COMPATIBLE = 0x0200;

inline constexpr std::uint16_t OBJECT_READABLE = 0x0001, OBJECT_WRITABLE = 0x0002, OBJECT_EXECUTABLE = 0x0004,
                               OBJECT_BIG = 0x2000;

// Fixup records: the source types and target flags this writer uses.
inline constexpr std::uint8_t SOURCE_OFFSET32 = 0x07, SOURCE_RELATIVE32 = 0x08;
inline constexpr std::uint8_t TARGET_INTERNAL = 0x00, TARGET_IMPORT_ORDINAL = 0x01, TARGET_OFFSET32 = 0x10,
                              TARGET_OBJECT16 = 0x40, TARGET_ORDINAL8 = 0x80;

// The whole file for image: stub, header, loader and fixup sections, then the pages.
std::vector<std::uint8_t> write_lx(const LinkedImage& image);

}  // namespace lx
