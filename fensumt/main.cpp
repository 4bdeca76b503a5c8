// FENSUMT: the report of every file below each DIR, in fensum-tree's form, on DOS and OS/2, one file
// at a time: its usage and help, the banner and the echo of the DIRs' prefixes, then each DIR's walk
// through the system's own services (system.h).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/output.h"
#include "crc/crc_engine.h"
#include "fensumt/system.h"
#include "host/start_up.h"
#include "host/sys.h"
#include "text/report_words.h"
#include "text/shown.h"

namespace {

using namespace report_words;

bool lead = false;   // the next item is the first of a DIR after the first
int status = 0;      // 2 once a DIR was not found, or a file or a directory could not be read
unsigned items = 0;  // printed so far, for the end line

constexpr std::string_view DOES = "Displays 16-bit and 32-bit CRC's for every file below each directory specified.";
constexpr std::string_view SYNTAX_END = " directory [directory...]";

// The banner and the usage lines; help adds what the report holds and how it is used.
void print_usage(const std::string& name, bool help) {
  std::printf("\n%s%s%s\n%s\nSyntax:  %s%s\n", name.c_str(), TITLE.data(), FENSUMT_VERSION.data(), DOES.data(),
              name.c_str(), SYNTAX_END.data());
  if (!help) {
    std::printf("Type %s /? for help\n", name.c_str());
    return;
  }
  std::printf(
      "\nEvery file below each directory is reported, hidden and system files included: a directory's\n"
      "files in name order, then each of its subdirectories the same way.\n%s\n"
      "Write the report to another drive than the tree's, then compare it with the copy there:\n"
      "  %s C:\\DATA > A:\\DATA.TXT\n"
      "  fensum-compare DATA.TXT /mnt/copy/data\n"
      "Exit status: 0 when every file was read, 1 after the usage text or when memory ran out,\n"
      "2 when a directory was not found or a file or a directory could not be read, 3 when the\n"
      "report could not be written.\n",
      FENSUMT_NAMES.data(), name.c_str());
}

// The DIRs are words 1 and on, each made the DIR as the run shows it; their prefixes are taken
// twice (for the echo, then for the walk), so that none is kept.
int run(std::vector<std::string>& words) {
  const std::string name = shown(fensumt_name(words[0]));
  if (words.size() == 1) {
    print_usage(name, false);
    return 1;
  }
  for (std::size_t i = 1; i < words.size(); ++i)
    if (words[i] == "/?") {
      print_usage(name, true);
      return 0;
    }

  std::printf("\n%s%s%s\n%s\n", name.c_str(), TITLE.data(), FENSUMT_VERSION.data(), ECHO_HEADING.data());
  for (std::size_t i = 1; i < words.size(); ++i) {
    words[i] = fensumt_dir(words[i]);
    std::printf("%s  ", shown(fensumt_prefix(words[i])).c_str());
  }
  std::printf("\n\n");

  build_crc_tables();
  const std::unique_ptr<std::uint8_t[]> buffer = host::sys::allocate(READ_CHUNK);
  if (!buffer) {
    std::printf("%s\n", MEMORY_ERROR.data());
    return 1;
  }
  for (std::size_t i = 1; i < words.size() && !output_stopped(); ++i) {
    lead = i > 1;
    const std::string prefix = fensumt_prefix(words[i]);
    switch (fensumt_walk(prefix, std::span<std::uint8_t, READ_CHUNK>(buffer.get(), READ_CHUNK))) {
      case DirWalk::walked: break;
      case DirWalk::absent:
        std::printf("%s%s\n\n", shown(words[i]).c_str(), NOT_FOUND.data());
        ++items;
        status = 2;
        break;
      case DirWalk::unread: print_line(CANT_READ_DIRECTORY, prefix, 2); break;
    }
  }
  // The end line says that the report is whole: a run cut short has none.
  if (!output_stopped()) std::printf("\n%s%u%s\n\n", TREE_END.data(), items, TREE_END_UNIT.data());
  return status;
}

}  // namespace

void print_item(std::string_view text, int item_status) {
  if (lead) write_output("\n");
  lead = false;
  ++items;
  write_output(text);
  if (item_status != 0) status = item_status;
}

void print_line(std::string_view what, std::string_view path, int item_status) {
  if (lead) write_output("\n");
  lead = false;
  ++items;
  std::printf("\n%.*s%s\n\n", static_cast<int>(what.size()), what.data(), shown(path).c_str());
  if (item_status != 0) status = item_status;
}

bool output_stopped() { return output_failed(); }

int main(int argc, char** argv) {
  std::vector<std::string> words = host::command_line_words(argc, argv);
  if (words.empty()) words.emplace_back();
  host::prepare_output();
  const int status_of_run = run(words);  // words[0] is left as it was
  return finish_output(status_of_run, words[0]);
}
