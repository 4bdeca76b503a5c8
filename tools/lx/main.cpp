// lx_writer ELF EXE NAME: writes the linked program ELF (linked with its relocations kept, ld -q) as
// the OS/2 LX executable EXE whose module name is NAME. Its stack ends at the symbol __stack_top;
// its imports are the undefined symbols named MODULE.ORDINAL.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/lx/elf_image.h"
#include "tools/lx/lx_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lx_writer ELF EXE NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> elf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && !in) {
    std::fprintf(stderr, "lx_writer: can't read %s\n", argv[1]);
    return 1;
  }
  try {
    const std::vector<std::uint8_t> exe = lx::write_lx(lx::read_elf_image(elf, argv[3], "__stack_top"));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "lx_writer: can't write %s\n", argv[2]);
      return 1;
    }
  } catch (const lx::FormatError& error) {
    std::fprintf(stderr, "lx_writer: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
