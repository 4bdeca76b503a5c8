// Reads a linked 32-bit x86 ELF executable with its relocations kept (ld -q) into a LinkedImage.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/lx/image.h"

namespace lx {

// Every loadable segment becomes a segment of the image. A symbol left undefined must be named
// MODULE.ORDINAL (an import, such as DOSCALLS.282); the stack ends at the symbol stack_symbol.
// Throws FormatError for anything the LX writer cannot carry.
LinkedImage read_elf_image(std::span<const std::uint8_t> file, const std::string& name,
                           const std::string& stack_symbol);

}  // namespace lx
