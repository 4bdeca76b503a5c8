// Writes a fensum report of N blocks to standard output, fast enough to feed fensum-compare through
// a pipe: side a is a tree under ROOT; side b its copy, in which one file in 1,000 has other
// contents, one in 10,000 is renamed and 1,000 are new. Files come in the programs' name order, or
// shuffled (a fixed permutation: no order to stream on). As a tree, the report is fensum-tree's of
// ROOT, in the order of its walk: each directory's files in name order (its renamed file last), the
// new files in a directory of their own after the rest. Flat, it is a checker's answer over one
// directory, ROOT, that holds every file (the renamed and the new ones last, in name order).
//
//   report_stream a|b ROOT N [sorted|shuffled|tree|flat]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// The file that position k shows: k itself, or a permutation of it (k times a prime not dividing n;
// the product fits 64 bits for n up to 6,000,000,000).
std::uint64_t file_at(std::uint64_t k, std::uint64_t n, bool shuffled) {
  if (!shuffled) return k;
  constexpr std::uint64_t prime = 2654435761ULL;
  return (k * prime + 12345) % n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: report_stream a|b ROOT N [sorted|shuffled]\n");
    return 2;
  }
  const bool b = std::strcmp(argv[1], "b") == 0;
  const std::string root = argv[2];
  const std::uint64_t n = std::strtoull(argv[3], nullptr, 10);
  const bool shuffled = argc > 4 && std::strcmp(argv[4], "shuffled") == 0;
  const bool tree = argc > 4 && std::strcmp(argv[4], "tree") == 0;
  const bool flat = argc > 4 && std::strcmp(argv[4], "flat") == 0;
  if (shuffled && (n % 2654435761ULL == 0 || n > 6000000000ULL)) return 2;
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  if (tree)
    std::printf("\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\nCommand line entered:\n%s/  \n\n",
                root.c_str());
  else
    std::fputs("\nFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\nCommand line entered:\n*  \n\n",
               stdout);
  char line[256];
  const auto write_block = [&](std::uint64_t i) {
    const std::uint64_t h = mix(i + 1);
    std::uint64_t size = h % 1000003;
    std::uint32_t crc32 = static_cast<std::uint32_t>(h >> 32);
    const char* name = "f";
    if (b && i % 1000 == 1) crc32 ^= 1;
    if (b && i % 10000 == 5) name = "renamed-";
    char directory[32] = "";
    if (!flat) std::snprintf(directory, sizeof directory, "d%06llu/", static_cast<unsigned long long>(i / 10000));
    const int length = std::snprintf(
        line, sizeof line,
        "%s/%s%s%09llu.dat\n%llu Bytes Processed\n%10llu  7-25-126  2:05:36p     16-bit CRC = "
        "%04X   32-bit CRC = %08X\n\n",
        root.c_str(), directory, name, static_cast<unsigned long long>(i), static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(size), static_cast<unsigned>(h >> 16 & 0xFFFF), static_cast<unsigned>(crc32));
    std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
  };
  const auto renamed = [b](std::uint64_t i) { return b && i % 10000 == 5; };
  if (flat) {
    for (int last = 0; last < 2; ++last)
      for (std::uint64_t i = 0; i < n; ++i)
        if (renamed(i) == (last == 1)) write_block(i);
  } else if (!tree) {
    for (std::uint64_t k = 0; k < n; ++k) write_block(file_at(k, n, shuffled));
  } else {
    for (std::uint64_t start = 0; start < n; start += 10000) {
      const std::uint64_t end = start + 10000 < n ? start + 10000 : n;
      for (int last = 0; last < 2; ++last)
        for (std::uint64_t i = start; i < end; ++i)
          if (renamed(i) == (last == 1)) write_block(i);
    }
  }
  if (b)
    for (int i = 0; i < 1000; ++i)
      std::printf(
          "%s/zz-new%sadded-%04d.dat\n1 Bytes Processed\n         1  7-25-126  2:05:36p     16-bit CRC = 0001"
          "   32-bit CRC = %08X\n\n",
          root.c_str(), flat ? "-" : "/", i, static_cast<unsigned>(i));
  if (tree) std::printf("\nEnd of the report... %llu items\n\n", static_cast<unsigned long long>(n + (b ? 1000 : 0)));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
