// FENSUMD.COM and FENSUMT.COM under DOSBox. Each test makes scratch trees for drives E: and D: (and, where DOS's
// attributes matter, a FAT floppy image for A:), runs its command lines in one DOSBox session with
// E:\WORK\SUB current and D:\DDIR current on D:, each with its output redirected to a file on a
// mounted directory, and compares that output byte for byte, CR LF included. TZ is UTC, so the
// stamps DOSBox takes from the host are the ones the test set.
//
// DOSBox is not MS-DOS or FreeDOS in these points, which the tests follow:
// - Its directory mounts keep no hidden, system or read-only attributes, so those cases run on a
//   FAT image, where DOS keeps them as it does on a disk.
// - It has no file sharing (SHARE): an open never meets another program's deny mode, so the
//   can't-open line is shown with a file the host does not let DOSBox read, for which DOSBox gives
//   error 2 (a DOS would give 5 where it denies access).
// - It gives a .COM program a whole 64 KiB segment or does not start it, so too little memory is
//   shown by NOROOM.COM and NOSTACK.COM, the same program with more of its segment kept for the
//   stack.
// - It makes the 8.3 aliases of long host names itself; the pattern test compares only names that
//   are 8.3 already.
// - Its FAT driver finds a hidden or system directory but searches nothing inside it (DIR says "not
//   found" there too): the tree tests give those attributes to files only, but for a hidden
//   directory that stands for one that cannot be entered.
// - Its directory mounts refuse names with bytes 0x80 and above, and its FAT driver finds them in a
//   search but opens none of them (error 3): such names are shown in can't-open lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

const std::time_t STAMP = utc_time(1992, 7, 25, 14, 5, 36);  // REPORT_STAMP

std::string banner(const std::string& name) {
  return "\n" + name + " - Cyclic Redundancy Checker     Version 1.0,rvk   1/25/91\n";
}
std::string usage(const std::string& name) {
  return banner(name) + "Displays 16-bit and 32-bit CRC's for the file(s) specified.\nSyntax:  " + name +
         " filename [filename...]\nFilename(s) can contain wildcards * and ?\n";
}
// The banner and the echo of words, each already followed by its two blanks.
std::string echo(const std::string& words) { return banner("FENSUMD") + "Command line entered:\n" + words + "\n\n"; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names at the end of the path lines of a report, which are those followed by a byte count.
std::set<std::string> reported_names(const std::string& out, char separator) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::set<std::string> names;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i + 1].ends_with(" Bytes Processed")) names.insert(lines[i].substr(lines[i].rfind(separator) + 1));
  return names;
}

bool redirects(const std::string& command) { return command.find('>') != std::string::npos; }

struct DosRun {
  std::string out;
  int status = -1;  // 0 to 3, or 4 for 4 and more
};

class Dosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* directory : {"e", "e/WORK", "e/WORK/SUB", "e/UTIL", "d", "d/DDIR", "o", "home"})
      tree.make_directory(directory);
    std::filesystem::copy_file(FENSUMD_COM, tree / "e/UTIL/FENSUMD.COM");
    std::filesystem::copy_file(FENSUMT_COM, tree / "e/UTIL/FENSUMT.COM");
  }

  // Runs an mtools command (mformat, mcopy, ...) on the host.
  ProgramRun mtools(const std::string& tool, std::vector<std::string> words) {
    words.insert(words.begin(), tool);
    RunOptions options;
    options.env = {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8"};  // names in UTF-8, put in the image's code page
    return run_program(std::string(MTOOLS_DIR) + "/" + tool, words, options);
  }

  void file(std::string_view relative, std::string_view bytes) {
    tree.write(relative, bytes);
    tree.set_mtime(relative, STAMP);
  }

  // Runs each command in one DOSBox session, started in directory start of E:; a command may have
  // lines of its own before it, and one that redirects its output keeps it (and gives none here).
  // mounts are DOSBox commands run before the first. As root, DOSBox
  // runs as nobody, so that the host's permissions hold for it.
  std::vector<DosRun> run(const std::vector<std::string>& commands, const std::string& start = "\\WORK\\SUB",
                          const std::vector<std::string>& mounts = {}) {
    std::string batch = "@echo off\nd:\ncd \\DDIR\ne:\ncd " + start + "\n";
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string n = std::to_string(i);
      batch += commands[i] + (redirects(commands[i]) ? "" : " > O:\\" + n + ".OUT") + "\n";
      for (int level = 1; level <= 4; ++level)
        batch += "if errorlevel " + std::to_string(level) + " echo x>> O:\\" + n + ".ST\n";
    }
    batch += "exit\n";
    tree.write("o/RUN.BAT", crlf(batch));
    tree.write("home/dosbox.conf",
               "[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
               "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[dos]\nems=false\numb=false\n");

    std::vector<std::string> argv = {"timeout", "240", DOSBOX, "-conf", tree / "home/dosbox.conf"};
    for (const char* drive : {"e", "d", "o"}) {
      argv.push_back("-c");
      argv.push_back(std::string("mount ") + drive + " " + (tree / drive));
    }
    for (const std::string& mount : mounts) {
      argv.push_back("-c");
      argv.push_back(mount);
    }
    argv.push_back("-c");
    argv.push_back("o:\\run.bat");
    RunOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + (tree / "home")};
    if (::geteuid() == 0) {
      options.drop_to_uid = 65534;
      std::filesystem::permissions(tree.path(), std::filesystem::perms::all);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.path()))
        if (entry.is_directory() || entry.path().parent_path().filename() == "o" ||
            entry.path().parent_path().filename() == "home")
          std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    }
    const ProgramRun dosbox = run_program("/usr/bin/timeout", argv, options);

    std::vector<DosRun> runs;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string n = std::to_string(i);
      DosRun r;
      if (redirects(commands[i])) {
        r.out = "";
      } else if (!std::filesystem::exists(tree / ("o/" + n + ".OUT"))) {
        ADD_FAILURE() << commands[i] << ": no output; DOSBox ended with " << dosbox.status << "\n"
                      << dosbox.out << dosbox.err;
      } else {
        r.out = read_file(tree / ("o/" + n + ".OUT"));
      }
      const std::string levels = read_file(tree / ("o/" + n + ".ST"));
      r.status = static_cast<int>(std::count(levels.begin(), levels.end(), 'x'));
      runs.push_back(r);
    }
    return runs;
  }

  TempTree tree;
};

TEST_F(Dosbox, ProgramNameFromThePathBehindTheEnvironment) {
  std::filesystem::create_directory(tree / "e/V1.5");
  std::filesystem::copy_file(FENSUMD_COM, tree / "e/V1.5/CRC.COM");
  const struct {
    std::string command, name;
  } cases[] = {
      {"E:\\UTIL\\FENSUMD.COM", "FENSUMD"},
      {"e:\\util\\fensumd", "FENSUMD"},
      {"..\\..\\UTIL\\FENSUMD.COM", "FENSUMD"},
      {"E:\\V1.5\\CRC.COM", "CRC"},  // a dot in a directory does not end the name
      // Before DOS 3.0 no path follows the environment: the name is empty. Last, as it stays set.
      {"ver set 2 11\nE:\\UTIL\\FENSUMD.COM", ""},
  };
  std::vector<std::string> commands;
  for (const auto& c : cases) commands.push_back(c.command);
  const std::vector<DosRun> runs = run(commands);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].out, crlf(usage(cases[i].name))) << cases[i].command;
    EXPECT_EQ(runs[i].status, 1) << cases[i].command;
  }
}

TEST_F(Dosbox, DirectoryPrefixOfEveryKindOfPattern) {
  file("e/REP.TXT", "E root");
  file("e/WORK/REP.TXT", "E work");
  file("e/WORK/SUB/REP.TXT", "E work sub");
  tree.make_directory("e/WORK/SUB/DATA");
  file("e/WORK/SUB/DATA/REP.TXT", "E work sub data");
  tree.make_directory("e/DATA");
  file("e/DATA/REP.TXT", "E data");
  file("d/DDIR/REP.TXT", "D ddir");
  tree.make_directory("d/DDIR/DATA");
  file("d/DDIR/DATA/REP.TXT", "D ddir data");
  tree.make_directory("d/DATA");
  file("d/DATA/REP.TXT", "D data");
  const struct {
    std::string start, typed, echoed, path, data;
  } cases[] = {
      {"\\WORK\\SUB", "rep.txt", "REP.TXT", "E:\\WORK\\SUB\\REP.TXT", "E work sub"},
      {"\\WORK\\SUB", "r*.txt", "R*.TXT", "E:\\WORK\\SUB\\REP.TXT", "E work sub"},
      {"\\WORK\\SUB", "data\\r*.txt", "DATA\\R*.TXT", "E:\\WORK\\SUB\\DATA\\REP.TXT", "E work sub data"},
      {"\\WORK\\SUB", "..\\r*.txt", "..\\R*.TXT", "E:\\WORK\\SUB\\..\\REP.TXT", "E work"},
      {"\\WORK\\SUB", "\\data\\r*.txt", "\\DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "E data"},
      // A drive named is never completed with its current directory, though the search uses it.
      {"\\WORK\\SUB", "d:r*.txt", "D:R*.TXT", "D:REP.TXT", "D ddir"},
      {"\\WORK\\SUB", "d:data\\r*.txt", "D:DATA\\R*.TXT", "D:DATA\\REP.TXT", "D ddir data"},
      {"\\WORK\\SUB", "d:\\data\\r*.txt", "D:\\DATA\\R*.TXT", "D:\\DATA\\REP.TXT", "D data"},
      {"\\", "rep.txt", "REP.TXT", "E:\\REP.TXT", "E root"},
      {"\\", "data\\r*.txt", "DATA\\R*.TXT", "E:\\DATA\\REP.TXT", "E data"},
  };
  for (const std::string start : {"\\WORK\\SUB", "\\"}) {
    std::vector<std::string> commands;
    for (const auto& c : cases)
      if (c.start == start) commands.push_back("E:\\UTIL\\FENSUMD.COM " + c.typed);
    const std::vector<DosRun> runs = run(commands, start);
    std::size_t i = 0;
    for (const auto& c : cases) {
      if (c.start != start) continue;
      EXPECT_EQ(runs[i].out, crlf(echo(c.echoed + "  ") + report_block(c.path, c.data))) << c.typed;
      EXPECT_EQ(runs[i].status, 0) << c.typed;
      ++i;
    }
  }
}

TEST_F(Dosbox, StampsAsTheReportBlockFormatsThem) {
  const struct {
    const char* name;
    std::time_t stamp;
    const char* shown;
  } cases[] = {
      {"ODD.TXT", utc_time(1992, 7, 25, 14, 5, 37), " 7-25-92  2:05:36p"},
      {"MIDNIGHT.TXT", utc_time(1993, 1, 3, 0, 7, 2), " 1-03-93 12:07:02a"},
      {"OCTOBER.TXT", utc_time(1990, 10, 10, 9, 30, 1), "10-10-90  9:30:00a"},
      {"LATE.TXT", utc_time(1999, 12, 31, 23, 59, 58), "12-31-99 11:59:58p"},
      {"Y2000.TXT", utc_time(2000, 1, 1, 12, 0, 0), " 1-01-100 12:00:00p"},
      {"LAST.TXT", utc_time(2107, 12, 31, 11, 59, 58), "12-31-207 11:59:58a"},
  };
  std::vector<std::string> commands;
  for (const auto& c : cases) {
    tree.write(std::string("e/WORK/SUB/") + c.name, c.name);
    tree.set_mtime(std::string("e/WORK/SUB/") + c.name, c.stamp);
    commands.push_back(std::string("E:\\UTIL\\FENSUMD.COM ") + c.name);
  }
  const std::vector<DosRun> runs = run(commands);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string name = cases[i].name;
    EXPECT_EQ(runs[i].out,
              crlf(echo(name + "  ") + report_block("E:\\WORK\\SUB\\" + name, name, name.size(), cases[i].shown)))
        << name;
  }
}

TEST_F(Dosbox, ReadPassOverEdgeSizesAndRawBytes) {
  std::string pattern(32768, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7 % 251);
  file("e/WORK/SUB/EMPTY.DAT", "");
  file("e/WORK/SUB/R32767.BIN", pattern.substr(0, 32767));
  file("e/WORK/SUB/R32768.BIN", pattern);
  file("e/WORK/SUB/RAW.BIN", "a\x1A\r\nb\n\x1A");  // no end at 1Ah, no translation of line ends
  const std::vector<DosRun> runs = run({
      "E:\\UTIL\\FENSUMD.COM nofile.x r32767.bin r32768.bin raw.bin empty.dat",
      "E:\\UTIL\\FENSUMD.COM empty.dat",
  });
  EXPECT_EQ(runs[0].out,
            crlf(echo("NOFILE.X  R32767.BIN  R32768.BIN  RAW.BIN  EMPTY.DAT  ") + "NOFILE.X Not found\n\n" + "\n" +
                 report_block("E:\\WORK\\SUB\\R32767.BIN", pattern.substr(0, 32767)) + "\n" +
                 report_block("E:\\WORK\\SUB\\R32768.BIN", pattern) + "\n" +
                 report_block("E:\\WORK\\SUB\\RAW.BIN", "a\x1A\r\nb\n\x1A") + "\n" +
                 report_block("E:\\WORK\\SUB\\EMPTY.DAT", "")));
  EXPECT_EQ(runs[0].status, 2);
  EXPECT_EQ(runs[1].out, crlf(echo("EMPTY.DAT  ") + report_block("E:\\WORK\\SUB\\EMPTY.DAT", "")));
  EXPECT_EQ(runs[1].status, 0);
}

// DOS's search gives a device that a pattern names (NUL, CON) as a match, which is passed
// over: its reads would wait for the keyboard or never end.
TEST_F(Dosbox, DirectoriesAndDevicesNeverMatch) {
  tree.make_directory("e/WORK/SUB/LOGS");
  file("e/WORK/SUB/LOGS/IN.TXT", "inside");
  tree.make_directory("e/WORK/SUB/DIR.TXT");
  file("e/WORK/SUB/ONLY.TXT", "the one file");
  const std::vector<DosRun> runs = run({"E:\\UTIL\\FENSUMD.COM logs nul con *.txt"});
  EXPECT_EQ(runs[0].out, crlf(echo("LOGS  NUL  CON  *.TXT  ") + "LOGS Not found\n\n" + "NUL Not found\n\n" +
                              "CON Not found\n\n" + "\n" + report_block("E:\\WORK\\SUB\\ONLY.TXT", "the one file")));
  EXPECT_EQ(runs[0].status, 2);
}

TEST_F(Dosbox, HiddenSystemAndReadOnlyFilesAreReadLikeAnyOther) {
  // On a FAT floppy image, in the order of its directory: the volume label, the files, a subdirectory.
  const std::string image = tree / "o/FLOPPY.IMG";
  ASSERT_EQ(mtools("mformat", {"-C", "-f", "1440", "-v", "FENSUM", "-i", image, "::"}).status, 0);
  const struct {
    const char* name;
    const char* attribute;
  } files[] = {{"PLAIN.TXT", nullptr}, {"HIDDEN.TXT", "+h"}, {"SYSTEM.TXT", "+s"}, {"RDONLY.TXT", "+r"}};
  for (const auto& f : files) {
    const std::string name = f.name;
    file("o/" + name, "contents of " + name);
    ASSERT_EQ(mtools("mcopy", {"-m", "-i", image, tree / ("o/" + name), "::" + name}).status, 0);
    if (f.attribute != nullptr) {
      ASSERT_EQ(mtools("mattrib", {"-i", image, f.attribute, "::" + name}).status, 0);
    }
  }
  ASSERT_EQ(mtools("mmd", {"-i", image, "::SUBDIR"}).status, 0);

  const std::vector<DosRun> runs = run({"E:\\UTIL\\FENSUMD.COM a:\\*.*", "E:\\UTIL\\FENSUMD.COM a:\\subdir"},
                                       "\\WORK\\SUB", {"imgmount a " + image + " -t floppy"});
  std::string blocks;
  for (const auto& f : files)
    blocks += report_block(std::string("A:\\") + f.name, std::string("contents of ") + f.name);
  EXPECT_EQ(runs[0].out, crlf(echo("A:\\*.*  ") + blocks));
  EXPECT_EQ(runs[0].status, 0);
  EXPECT_EQ(runs[1].out, crlf(echo("A:\\SUBDIR  ") + "A:\\SUBDIR Not found\n\n"));
  EXPECT_EQ(runs[1].status, 2);
}

// DOS names are bytes of a code page, where 0x80 to 0x9F are letters (0x90 is É and 0x9A Ü in 437
// and 850, 0x80 Ç there and А in 866): they are shown as they are, in the echo and in the paths.
TEST_F(Dosbox, CodePageLettersAreShownAsTheyAre) {
  const std::string image = tree / "o/NAMES.IMG";
  ASSERT_EQ(mtools("mformat", {"-C", "-f", "1440", "-i", image, "::"}).status, 0);
  file("o/CAFE.TXT", "caf\xC3\xA9");
  file("o/CEU.TXT", "three letters");
  ASSERT_EQ(mtools("mcopy", {"-m", "-i", image, tree / "o/CAFE.TXT", "::CAF\u00C9.TXT"}).status, 0);
  ASSERT_EQ(mtools("mcopy", {"-m", "-i", image, tree / "o/CEU.TXT", "::\u00C7\u00C9\u00DC.TXT"}).status, 0);
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMD.COM a:\\*.* no\x90\x80\x9F.x"}, "\\WORK\\SUB", {"imgmount a " + image + " -t floppy"});
  // DOSBox's FAT driver finds such names but opens none of them (error 3): their paths are shown
  // in the can't-open lines.
  EXPECT_EQ(runs[0].out,
            crlf(echo("A:\\*.*  NO\x90\x80\x9F.X  ") + "\n3 Can't open the file... A:\\CAF\x90.TXT\n\n" +
                 "\n3 Can't open the file... A:\\\x80\x90\x9A.TXT\n\n" + "NO\x90\x80\x9F.X Not found\n\n"));
  EXPECT_EQ(runs[0].status, 2);
}

// A command tail holds 126 characters, the blank after the program's name among them: 63 words of
// one character, or fewer and longer ones.
TEST_F(Dosbox, EveryWordACommandTailHolds) {
  for (char c = 'A'; c <= 'Z'; ++c) file(std::string("e/WORK/SUB/") + c, std::string(1, c));
  const std::string up = "..\\SUB\\..\\SUB\\..\\SUB\\..\\SUB\\";
  std::vector<std::string> many;
  for (int i = 0; i < 63; ++i) many.emplace_back(1, static_cast<char>('A' + i % 26));
  const std::vector<std::string> longer = {up + "A", up + "B", up + "C", up + "Z"};
  std::vector<std::string> commands;
  std::vector<std::string> expected;
  for (const auto& words : {many, longer}) {
    std::string tail, echoed, blocks;
    for (const std::string& word : words) {
      if (!tail.empty()) tail += ' ';
      tail += word;
      echoed += word + "  ";
      const std::size_t name = word.rfind('\\') + 1;  // 0 where there is no directory part
      const std::string letter = word.substr(name, 1);
      if (!blocks.empty()) blocks += '\n';
      blocks += report_block("E:\\WORK\\SUB\\" + word.substr(0, name) + letter, letter);
    }
    commands.push_back("E:\\UTIL\\FENSUMD.COM " + tail);
    expected.push_back(crlf(echo(echoed) + blocks));
  }
  ASSERT_EQ(commands[0].size(), std::string("E:\\UTIL\\FENSUMD.COM").size() + 126);
  const std::vector<DosRun> runs = run(commands);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].out, expected[i]) << commands[i];
    EXPECT_EQ(runs[i].status, 0) << commands[i];
  }
}

// Standard output redirected to a full disk: DOS writes less than asked, and the run ends with
// status 3 (the line that says so goes to standard error, DOSBox's screen).
TEST_F(Dosbox, StandardOutputOnAFullDisk) {
  const std::string image = tree / "o/FULL.IMG";
  ASSERT_EQ(mtools("mformat", {"-C", "-f", "160", "-i", image, "::"}).status, 0);
  const std::string listing = mtools("mdir", {"-i", image, "::"}).out;
  std::string free_bytes;
  for (char c :
       listing.substr(0, listing.find("bytes free")).substr(listing.rfind('\n', listing.find("bytes free")) + 1))
    if (c >= '0' && c <= '9') free_bytes += c;
  ASSERT_FALSE(free_bytes.empty()) << listing;
  file("o/FILL.BIN", std::string(std::stoul(free_bytes), 'f'));
  ASSERT_EQ(mtools("mcopy", {"-i", image, tree / "o/FILL.BIN", "::FILL.BIN"}).status, 0);
  // More than a cluster of output, so that the disk is full whatever DOS counts as free.
  for (int i = 0; i < 20; ++i) file("e/WORK/SUB/REP" + std::to_string(i) + ".TXT", "nowhere to report");
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMD.COM *.txt > A:\\REPORT.TXT", "E:\\UTIL\\FENSUMT.COM E:\\WORK > A:\\TREE.TXT"},
          "\\WORK\\SUB", {"imgmount a " + image + " -t floppy"});
  EXPECT_EQ(runs[0].status, 3);
  EXPECT_EQ(runs[1].status, 3);
}

TEST_F(Dosbox, AFileThatCannotBeOpenedGivesTheDosErrorCode) {
  file("e/WORK/SUB/SECRET.TXT", "not for DOSBox");
  file("e/WORK/SUB/OPEN.TXT", "for all");
  ASSERT_EQ(::chmod((tree / "e/WORK/SUB/SECRET.TXT").c_str(), 0), 0);
  const std::vector<DosRun> runs = run({"E:\\UTIL\\FENSUMD.COM secret.txt open.txt"});
  EXPECT_EQ(runs[0].out,
            crlf(echo("SECRET.TXT  OPEN.TXT  ") + "\n2 Can't open the file... E:\\WORK\\SUB\\SECRET.TXT\n\n" + "\n" +
                 report_block("E:\\WORK\\SUB\\OPEN.TXT", "for all")));
  EXPECT_EQ(runs[0].status, 2);
}

// Too little memory for the read buffer ends the run after the echo; too little for the stack ends
// it before the banner, in the start-up.
TEST_F(Dosbox, NoRoomForTheReadBufferOrTheStack) {
  std::filesystem::copy_file(NOROOM_COM, tree / "e/UTIL/NOROOM.COM");
  std::filesystem::copy_file(NOSTACK_COM, tree / "e/UTIL/NOSTACK.COM");
  file("e/WORK/SUB/REP.TXT", "never read");
  const std::vector<DosRun> runs = run({"E:\\UTIL\\NOROOM.COM rep.txt", "E:\\UTIL\\NOSTACK.COM rep.txt"});
  EXPECT_EQ(runs[0].out, crlf(banner("NOROOM") + "Command line entered:\nREP.TXT  \n\nMemory allocation error\n"));
  EXPECT_EQ(runs[0].status, 1);
  EXPECT_EQ(runs[1].out, crlf("Memory allocation error\n"));
  EXPECT_EQ(runs[1].status, 1);
}

// The host's fensumd and FENSUMD.COM over the same tree report the same 8.3 names for every pattern.
TEST_F(Dosbox, PatternsMatchAsOnTheHost) {
  const std::vector<std::string> short_names = {"README", "A.TXT", "AB.C", "ABXC",         "ABXYC.D",
                                                "ABC.D",  "B.TX",  "C.T",  "ABCDEFGH.IJK", "XYZ"};
  for (const std::string& name : short_names) file("e/WORK/SUB/" + name, name);
  // Directories that DOS finds by the components it cuts to 8.3, and without a trailing dot.
  for (const std::string directory : {"ABCDEFGH", "EXT.DIR", "SUBD"}) {
    tree.make_directory("e/WORK/SUB/" + directory);
    file("e/WORK/SUB/" + directory + "/IN" + directory.substr(0, 1) + ".TXT", directory);
  }
  file("e/WORK/SUB/lower.txt", "lower");
  file("e/WORK/SUB/MyLongFileName.marker", "long");
  file("e/WORK/SUB/long name.txt", "blank");
  const std::set<std::string> eight_three = [&] {
    std::set<std::string> names(short_names.begin(), short_names.end());
    names.insert({"LOWER.TXT", "INA.TXT", "INE.TXT", "INS.TXT"});
    return names;
  }();
  // The rows from A.TXT.BAK on: a name or a directory component with more than one dot names
  // nothing; a directory component is cut to 8.3, and a trailing dot dropped, where no directory
  // is named so.
  const std::vector<std::string> patterns = {"*",
                                             "*.*",
                                             "*.",
                                             "A*",
                                             "*.?",
                                             "???.*",
                                             "AB*C",
                                             "ab?.t*",
                                             "*.MARKER",
                                             "ABCDEFGHXYZ.IJKLM",
                                             "LONGNA~1.TXT",
                                             "MYLONG~1.*",
                                             "*.TXTX",
                                             "A.TXT.BAK",
                                             "*.*.*",
                                             "*.*.",
                                             "ABCDEFGHIJ\\*.*",
                                             "abcdefghijk\\in?.txt",
                                             "EXT.DIRX\\*.*",
                                             "SUBD.\\*.*",
                                             "SUBD.\\..\\EXT.DIRECTORY\\..\\A.TXT",
                                             "EXT.DIR.X\\*.*"};
  std::vector<std::string> commands;
  for (const std::string& pattern : patterns) commands.push_back("E:\\UTIL\\FENSUMD.COM " + pattern);
  const std::vector<DosRun> runs = run(commands);

  RunOptions here;
  here.directory = tree / "e/WORK/SUB";
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::string on_host = patterns[i];
    std::replace(on_host.begin(), on_host.end(), '\\', '/');
    const ProgramRun host = run_program(FENSUMD_HOST, {"fensumd", on_host}, here);
    std::set<std::string> dos_names, host_names;
    for (const std::string& name : reported_names(runs[i].out, '\\'))
      if (eight_three.contains(name)) dos_names.insert(name);
    for (const std::string& name : reported_names(host.out, '/'))
      if (eight_three.contains(name)) host_names.insert(name);
    EXPECT_EQ(dos_names, host_names) << patterns[i] << "\n" << runs[i].out << host.out;
    EXPECT_EQ(runs[i].status, host.status) << patterns[i];
  }
}

// FENSUMT.COM: whole trees in one step, in fensum-tree's form, compared with the tree on the host.

// fensum-compare on the host, with a and b as its sides.
ProgramRun compare(const std::string& a, const std::string& b) {
  return run_program(FENSUM_COMPARE, {"fensum-compare", a, b});
}

// The end line of a run of items items.
std::string tree_end(int items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }

std::string tree_banner(const std::string& prefixes) {
  return "\nFENSUMT - Cyclic Redundancy Checker     Version 1.0,tree\nCommand line entered:\n" + prefixes + "\n\n";
}

std::string short_file(int i) {
  std::string name(1, 'F');
  name += std::to_string(100 + i);
  name += ".TXT";
  return name;
}

// A tree of 7 nested directories lev1 to lev7 below relative, each holding 45 files with bytes of
// their own: 315 files.
void nested_tree(const TempTree& tree, const std::string& relative) {
  std::string path = relative;
  for (int level = 1; level <= 7; ++level) {
    path += "/lev";
    path += std::to_string(level);
    tree.make_directory(path);
    for (int i = 0; i < 45; ++i) {
      const std::string name = path + "/" + short_file(i);
      tree.write(name, std::string(static_cast<std::size_t>(level * 100 + i), static_cast<char>('a' + i % 26)));
      tree.set_mtime(name, STAMP);
    }
  }
}

TEST_F(Dosbox, TreeReportComparesWithTheTreeOnTheHost) {
  // Mounted directory: the host's lower-case names as DOS shows them, hidden to none.
  nested_tree(tree, "e/data");
  // More subdirectories in one directory than a scan takes names of: the walk scans it again.
  for (int i = 0; i < 6; ++i) {
    const std::string sibling = "e/data/lev1/side" + std::to_string(i);
    tree.make_directory(sibling);
    file(sibling + "/S.TXT", "side " + std::to_string(i));
  }
  tree.make_directory("e/data/empty");
  tree.make_directory("e/more");
  file("e/more/ONE.TXT", "one more");
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMT.COM E:\\DATA > O:\\DATA.TXT", "E:\\UTIL\\FENSUMT.COM \\DATA\\LEV1\\LEV2 > O:\\RUNS.TXT",
           "E:\\UTIL\\FENSUMT.COM ..\\..\\MORE >> O:\\RUNS.TXT"});
  const std::string report = read_file(tree / "o/DATA.TXT");
  ASSERT_TRUE(report.starts_with(crlf(tree_banner("E:\\DATA\\  ")))) << report;
  EXPECT_EQ(reported_names(report, '\\').size(), 46u);  // names repeat level by level
  EXPECT_NE(report.find(crlf("\nE:\\DATA\\LEV1\\SIDE5\\S.TXT\n")), std::string::npos);
  EXPECT_NE(report.find(crlf("\nE:\\DATA\\LEV1\\LEV2\\LEV3\\LEV4\\LEV5\\LEV6\\LEV7\\F144.TXT\n")), std::string::npos);
  EXPECT_EQ(report.find("EMPTY"), std::string::npos);
  EXPECT_EQ(report.find('\n'), report.find("\r\n") + 1);
  EXPECT_EQ(runs[0].status, 0);

  // With the tree itself, and with fensum-tree's report of it.
  EXPECT_EQ(compare(tree / "o/DATA.TXT", tree / "e/data").status, 0);
  const ProgramRun host = run_program(FENSUM_TREE, {"fensum-tree", tree / "e/data"});
  tree.write("o/host.txt", host.out);
  // The same items in the same order: fensum-tree's body with DOS's paths.
  std::string dos_body;
  std::istringstream lines(host.out.substr(host.out.find("  \n\n") + 4));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(tree / "e/data/")) {
      line = "E:\\DATA\\" + line.substr((tree / "e/data/").size());
      for (char& c : line) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    dos_body += line + "\n";
  }
  EXPECT_TRUE(report == crlf(tree_banner("E:\\DATA\\  ") + dos_body)) << dos_body.substr(0, 400);
  EXPECT_EQ(compare(tree / "o/DATA.TXT", tree / "o/host.txt").status, 0);
  // Two runs appended: each DIR's files pair below it, as fensum-tree's two DIRs.
  const ProgramRun both = run_program(FENSUM_TREE, {"fensum-tree", tree / "e/data/lev1/lev2", tree / "e/more"});
  tree.write("o/both.txt", both.out);
  const ProgramRun appended = compare(tree / "o/RUNS.TXT", tree / "o/both.txt");
  EXPECT_EQ(appended.status, 0) << appended.out;
  EXPECT_EQ(runs[1].status, 0);
  EXPECT_EQ(runs[2].status, 0);

  // One byte changed three levels down: that file alone differs.
  tree.write("e/data/lev1/lev2/lev3/F105.TXT", std::string(304, 'f') + "g");
  tree.set_mtime("e/data/lev1/lev2/lev3/F105.TXT", STAMP);
  const ProgramRun changed = compare(tree / "o/DATA.TXT", tree / "e/data");
  EXPECT_EQ(changed.status, 1);
  // The verdict, that file's line alone, then the counts.
  EXPECT_TRUE(changed.out.starts_with("copy differs: 1 of ")) << changed.out;
  EXPECT_NE(changed.out.find("\nLEV1\\LEV2\\LEV3\\F105.TXT: contents differ"), std::string::npos) << changed.out;
  EXPECT_EQ(std::count(changed.out.begin(), changed.out.end(), '\n'), 3) << changed.out;
}

TEST_F(Dosbox, TreeReportOfAFatImageWithLongNames) {
  // Long names made on the host: DOS shows their 8.3 aliases, and finds hidden and system entries.
  const std::string image = tree / "o/FLOPPY.IMG";
  ASSERT_EQ(mtools("mformat", {"-C", "-f", "1440", "-v", "FENSUM", "-i", image, "::"}).status, 0);
  // The same tree on the host twice: its directories named by the aliases DOS shows, and by their
  // long names.
  const char* directories[] = {"Level One", "Level Two", "Level Three", "Level Four", "Level Five", "Level Six"};
  const char* aliases[] = {"LEVELO~1", "LEVELT~1", "LEVELT~1", "LEVELF~1", "LEVELF~1", "LEVELS~1"};
  std::string on_image = "::", on_host = "o/host", on_long = "o/long";
  tree.make_directory(on_host);
  tree.make_directory(on_long);
  for (int level = 0; level < 6; ++level) {
    if (level > 0) on_image += '/';
    on_image += directories[level];
    on_host += '/';
    on_host += aliases[level];
    on_long += '/';
    on_long += directories[level];
    ASSERT_EQ(mtools("mmd", {"-i", image, on_image}).status, 0);
    tree.make_directory(on_host);
    tree.make_directory(on_long);
    for (int i = 0; i < 52; ++i) {
      const std::string name = i == 0 ? "A long file name.text" : short_file(i);
      const std::string bytes(static_cast<std::size_t>(level * 60 + i), static_cast<char>('k' + level));
      file(on_host + "/" + name, bytes);
      file(on_long + "/" + name, bytes);
      ASSERT_EQ(mtools("mcopy", {"-m", "-i", image, tree / (on_host + "/" + name), on_image + "/" + name}).status, 0);
    }
  }
  ASSERT_EQ(mtools("mattrib", {"-i", image, "+h", "::Level One/F101.TXT"}).status, 0);
  ASSERT_EQ(mtools("mattrib", {"-i", image, "+s", "::Level One/Level Two/F102.TXT"}).status, 0);
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMT.COM A:\\ > O:\\FLOPPY.TXT"}, "\\WORK\\SUB", {"imgmount a " + image + " -t floppy"});
  const std::string report = read_file(tree / "o/FLOPPY.TXT");
  EXPECT_TRUE(report.starts_with(crlf(tree_banner("A:\\  ")))) << report;
  EXPECT_NE(report.find("\r\nA:\\LEVELO~1\\F101.TXT\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\nA:\\LEVELO~1\\LEVELT~1\\F102.TXT\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\nA:\\LEVELO~1\\LEVELT~1\\ALONGF~1.TEX\r\n"), std::string::npos) << report;
  EXPECT_EQ(runs[0].status, 0);
  // 312 files, the long names of files, and of directories, paired with their aliases.
  for (const char* copy : {"o/host", "o/long"}) {
    const ProgramRun same = compare(tree / "o/FLOPPY.TXT", tree / copy);
    EXPECT_EQ(same.status, 0) << copy << "\n" << same.out;
    EXPECT_NE(same.out.find("312 same"), std::string::npos) << copy << "\n" << same.out;
  }
}

// On a mounted directory DOSBox makes the aliases of long names itself.
TEST_F(Dosbox, TreeReportOfLongNamesOnAMountedDirectory) {
  for (const char* directory : {"e/long", "e/long/Long Directory One", "e/long/Long Directory One/Second Long Name",
                                "e/long/Long Directory Two"})
    tree.make_directory(directory);
  file("e/long/Long Directory One/a.txt", "a");
  file("e/long/Long Directory One/Second Long Name/A long file.text", "bb");
  file("e/long/Long Directory Two/d.txt", "dddd");
  const std::vector<DosRun> runs = run({"E:\\UTIL\\FENSUMT.COM E:\\LONG > O:\\LONG.TXT"});
  const std::string report = read_file(tree / "o/LONG.TXT");
  EXPECT_NE(report.find("\r\nE:\\LONG\\LONGDI~1\\SECOND~1\\ALONGF~1.TEX\r\n"), std::string::npos) << report;
  EXPECT_EQ(runs[0].status, 0);
  const ProgramRun same = compare(tree / "o/LONG.TXT", tree / "e/long");
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("3 same"), std::string::npos) << same.out;
}

// DOSBox's FAT driver finds a hidden directory but searches nothing inside it: there it stands for a
// directory that cannot be entered.
TEST_F(Dosbox, TreeReportOfADirectoryThatCannotBeEntered) {
  const std::string image = tree / "o/FLOPPY.IMG";
  ASSERT_EQ(mtools("mformat", {"-C", "-f", "1440", "-i", image, "::"}).status, 0);
  for (const char* directory : {"::LOCKED", "::OPEN"}) ASSERT_EQ(mtools("mmd", {"-i", image, directory}).status, 0);
  file("o/IN.TXT", "inside");
  for (const char* name : {"::LOCKED/IN.TXT", "::OPEN/IN.TXT"})
    ASSERT_EQ(mtools("mcopy", {"-m", "-i", image, tree / "o/IN.TXT", name}).status, 0);
  ASSERT_EQ(mtools("mattrib", {"-i", image, "+h", "::LOCKED"}).status, 0);
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMT.COM A:\\"}, "\\WORK\\SUB", {"imgmount a " + image + " -t floppy"});
  std::string expected = tree_banner("A:\\  ");
  expected += "\nCan't read the directory... A:\\LOCKED\\\n\n";
  expected += report_block("A:\\OPEN\\IN.TXT", "inside");
  expected += tree_end(2);
  EXPECT_EQ(runs[0].out, crlf(expected));
  EXPECT_EQ(runs[0].status, 2);
}

TEST_F(Dosbox, TreeReportLinesForWhatCannotBeRead) {
  tree.make_directory("e/DATA");
  file("e/DATA/OPEN.TXT", "for all");
  file("e/DATA/SECRET.TXT", "not for DOSBox");
  ASSERT_EQ(::chmod((tree / "e/DATA/SECRET.TXT").c_str(), 0), 0);
  // A path of 64 characters after the colon is entered; one of 65 is not.
  std::string deep = "e/DATA";
  for (int level = 0; level < 6; ++level) {
    deep += "/DIR" + std::string(5, static_cast<char>('A' + level));  // 9 characters with its backslash
    tree.make_directory(deep);
  }
  tree.make_directory(deep + "/ABCD");  // \\DATA + 6 * 9 + \\ABCD: 64
  file(deep + "/ABCD/IN.TXT", "at the limit");
  tree.make_directory(deep + "/ABCDE");  // 65
  file(deep + "/ABCDE/OUT.TXT", "past it");
  // Five subdirectories on each of 10 levels, the first of them the next level.
  std::string comb = "e/DATA/COMB";
  tree.make_directory(comb);
  for (int level = 0; level < 10; ++level) {
    for (const char* sub : {"/C4", "/C3", "/C2", "/C1", "/C0"}) tree.make_directory(comb + sub);
    comb += "/C0";
  }
  file(comb + "/COMB.TXT", "ten levels down");
  // As deep as DOS goes: 29 levels of one letter, 63 characters, and one more past the limit.
  std::string chain = "e/DATA", shown_chain = "E:\\DATA\\";
  for (int level = 0; level < 30; ++level) {
    chain += "/Z";
    tree.make_directory(chain);
    if (level < 29) shown_chain += "Z\\";
  }
  file(chain.substr(0, chain.size() - 2) + "/BOTTOM.TXT", "as deep as DOS goes");
  const std::string shown_deep = "E:\\DATA\\DIRAAAAA\\DIRBBBBB\\DIRCCCCC\\DIRDDDDD\\DIREEEEE\\DIRFFFFF\\";
  const std::vector<DosRun> runs =
      run({"E:\\UTIL\\FENSUMT.COM \\data \\nowhere", "E:\\UTIL\\FENSUMT.COM", "E:\\UTIL\\FENSUMT.COM /?"});
  EXPECT_EQ(
      runs[0].out,
      crlf(tree_banner("E:\\DATA\\  E:\\NOWHERE\\  ") + report_block("E:\\DATA\\OPEN.TXT", "for all") +
           "\nCan't open the file... E:\\DATA\\SECRET.TXT\n\n" +
           report_block("E:\\DATA\\COMB\\C0\\C0\\C0\\C0\\C0\\C0\\C0\\C0\\C0\\C0\\COMB.TXT", "ten levels down") +
           report_block(shown_deep + "ABCD\\IN.TXT", "at the limit") + "\nPath too long for DOS, not entered... " +
           shown_deep + "ABCDE\\\n\n" + report_block(shown_chain + "BOTTOM.TXT", "as deep as DOS goes") +
           "\nPath too long for DOS, not entered... " + shown_chain + "Z\\\n\n" + "\\NOWHERE Not found\n\n" +
           tree_end(8)));
  EXPECT_EQ(runs[0].status, 2);
  const std::string usage_lines =
      "\nFENSUMT - Cyclic Redundancy Checker     Version 1.0,tree\n"
      "Displays 16-bit and 32-bit CRC's for every file below each directory specified.\n"
      "Syntax:  FENSUMT directory [directory...]\n";
  EXPECT_EQ(runs[1].out, crlf(usage_lines + "Type FENSUMT /? for help\n"));
  EXPECT_EQ(runs[1].status, 1);
  EXPECT_TRUE(runs[2].out.starts_with(crlf(usage_lines + "\n"))) << runs[2].out;
  EXPECT_NE(runs[2].out.find("FENSUMT C:\\DATA > A:\\DATA.TXT"), std::string::npos);
  EXPECT_EQ(runs[2].status, 0);
}

}  // namespace
