// fensum-compare on Windows (under Wine here): reports of fensum and fensumd with drive paths and
// CR LF line ends, of a tree on test drive E: and its copy on D:.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/report.h"
#include "tests/support/zip.h"
#include "tests/windows/drive.h"

namespace {

std::wstring compare_program() {
  std::wstring path = fensum_program();
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"fensum-compare.exe";
}

class WindowsCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = prepare_test_drive(L'E');
    d_ = prepare_test_drive(L'D');
    if (e_.empty() || d_.empty()) GTEST_SKIP() << "D: and E: are not test drives (see cmake/wine-run.sh)";
    for (const std::wstring& top : {e_ + L"DATA\\", d_ + L"COPY\\DATA\\"}) {
      write_file(top + L"check.txt", "123456789");
      write_file(top + L"Summer Holiday.jpeg", "not really a picture");
      write_file(top + L"SUB\\a.dat", top[0] == L'E' ? "alpha" : "alphA");
    }
  }
  // Runs a program in directory and keeps what it printed in a file of that name on D:.
  void report(const std::wstring& program, const std::wstring& words, const std::wstring& directory,
              const std::wstring& name) {
    const Ran ran = run_program(program, words, directory);
    ASSERT_EQ(ran.status, 0u) << ran.output;
    write_file(d_ + name, ran.output);
  }
  Ran compare(const std::wstring& words) {
    const Ran ran = run_program(compare_program(), L"fensum-compare " + words, d_);
    // Under a bound of a few entries, through temporary files, the answer is the same.
    const Ran bounded = run_program(compare_program(), L"fensum-compare --memory=2K " + words, d_);
    EXPECT_EQ(bounded.status, ran.status);
    if (ran.status != 2) {
      EXPECT_EQ(bounded.output, ran.output);
    }
    return ran;
  }

  std::wstring e_, d_;
};

TEST_F(WindowsCompare, ReportsOfBothProgramsOnDrives) {
  report(fensum_program(), L"fensum * sub\\*", e_ + L"DATA", L"here.txt");
  report(fensumd_program(), L"fensumd *.* sub\\*.*", d_ + L"COPY\\DATA", L"there.txt");
  const Ran differs = compare(L"here.txt there.txt");
  EXPECT_EQ(differs.output,
            crlf("copy differs: 1 of 3 files\n"
                 "SUB\\a.dat: contents differ: 16-bit CRC 6B4F -> B34E, 32-bit CRC D0E0396A -> EB8E19A2\n"
                 "2 same, 1 contents differ\n"));
  EXPECT_EQ(differs.status, 1u);

  report(fensumd_program(), L"fensumd *.* sub\\*.*", e_ + L"DATA", L"dos_here.txt");
  const Ran same = compare(L"--stamps D:\\here.txt dos_here.txt");
  EXPECT_EQ(same.output, crlf("copy intact: 3 files\n3 same\n"));
  EXPECT_EQ(same.status, 0u);

  EXPECT_EQ(compare(L"here.txt missing.txt").status, 2u);
}

TEST_F(WindowsCompare, ZipSfvAndJunkOnDrives) {
  write_file(e_ + wide("DATA\\SUB\\\xC3\xA9t\xC3\xA9.txt"), "code page 437");
  // As a DOS archiver writes one: members stored, names in code page 437, stamps in DOS time, a
  // directory's entry among them.
  write_file(d_ + L"release.zip", zip_archive({{"check.txt", "123456789"},
                                               {"Summer Holiday.jpeg", "not really a picture"},
                                               {.name = "SUB/", .attributes = 0x10},
                                               {"SUB/a.dat", "alpha"},
                                               {"SUB/\x82t\x82.txt", "code page 437"}}));
  const Ran intact = compare(L"release.zip E:\\DATA");
  EXPECT_EQ(intact.output,
            crlf("copy intact: 4 files\n4 same\nA held no 16-bit CRCs (a zip archive): the 32-bit CRCs compared\n"));
  EXPECT_EQ(intact.status, 0u);
  const Ran damaged = compare(L"release.zip COPY\\DATA");
  EXPECT_EQ(damaged.output, crlf("copy differs: 2 of 4 files\n"
                                 "SUB/a.dat: contents differ: 32-bit CRC D0E0396A -> EB8E19A2\n"
                                 "SUB/\xC3\xA9t\xC3\xA9.txt: only in A\n"
                                 "2 same, 1 contents differ, 1 only in A\n"
                                 "A held no 16-bit CRCs (a zip archive): the 32-bit CRCs compared\n"));
  EXPECT_EQ(damaged.status, 1u);

  // fensum-tree's SFV file of E:\DATA against the copy, with the systems' files in it left out.
  const Ran sfv = run_program(fensum_tree_program(), L"fensum-tree --format=sfv E:\\DATA", d_, L"", d_ + L"data.sfv");
  ASSERT_EQ(sfv.status, 0u) << sfv.output;
  EXPECT_NE(sfv.output.find("E:\\DATA\\SUB\\a.dat D0E0396A\r\n"), std::string::npos) << sfv.output;
  write_file(d_ + L"COPY\\DATA\\DESKTOP.INI", "[.ShellClassInfo]");
  write_file(d_ + L"COPY\\DATA\\SUB\\thumbs.db", "thumbnails");
  const Ran junk = compare(L"--exclude-junk data.sfv COPY\\DATA");
  EXPECT_EQ(junk.output, crlf("copy differs: 2 of 4 files\n"
                              "SUB\\a.dat: contents differ: 32-bit CRC D0E0396A -> EB8E19A2\n"
                              "SUB\\\xC3\xA9t\xC3\xA9.txt: only in A\n"
                              "2 same, 1 contents differ, 1 only in A, 2 excluded\n"
                              "A held CRC-32s only (an SFV file): sizes and stamps not compared\n"));
  EXPECT_EQ(junk.status, 1u);

  // The walk matches names as Windows does, without regard to case: sub/ leaves out SUB.
  const Ran left_out = run_program(fensum_tree_program(), L"fensum-tree --format=sfv --exclude=sub/ E:\\DATA", d_);
  EXPECT_EQ(left_out.output, crlf("; fensum-tree " FENSUM_VERSION ": the CRC-32 of every regular file\n"
                                  "E:\\DATA\\check.txt CBF43926\n"
                                  "E:\\DATA\\Summer Holiday.jpeg 8F0E1430\n"));
  EXPECT_EQ(left_out.status, 0u);
}

}  // namespace
