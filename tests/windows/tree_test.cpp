// fensum-tree on Windows (run under Wine here): DIRs with and without a drive, backslashes, a file
// that another process holds open, and CR LF line ends, on test drives D: and E:.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/report.h"
#include "tests/windows/drive.h"

namespace {

const std::string BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";

TEST(Tree, DirsOnBothDrives) {
  if (prepare_test_drive(L'E').empty() || prepare_test_drive(L'D').empty())
    GTEST_SKIP() << "D: and E: are not test drives (see cmake/wine-run.sh)";
  make_directory(L"E:\\WORK\\SUB");
  make_directory(L"D:\\DDIR");
  write_file(L"E:\\WORK\\SUB\\d\\b.txt", "bravo");
  write_file(L"E:\\WORK\\SUB\\d\\A.txt", "alpha");
  write_file(L"E:\\WORK\\SUB\\d\\held.txt", "held");
  write_file(L"E:\\WORK\\SUB\\d\\Sub\\deep\\c.txt", "charlie");
  make_directory(L"E:\\WORK\\SUB\\d\\empty");
  write_file(L"D:\\DDIR\\data\\e.txt", "echo");
  HANDLE held = CreateFileW(L"E:\\WORK\\SUB\\d\\held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Ran ran =
      run_program(fensum_tree_program(), L"fensum-tree d d:data \\missing", L"E:\\WORK\\SUB", L"=D:=D:\\DDIR");
  CloseHandle(held);
  // A drive named without a directory is never completed, as in fensum's directory prefix.
  EXPECT_EQ(
      ran.output,
      crlf(BANNER + "Command line entered:\nE:\\WORK\\SUB\\d\\  d:data\\  E:\\missing\\  \n\n" +
           report_block("E:\\WORK\\SUB\\d\\A.txt", "alpha") + report_block("E:\\WORK\\SUB\\d\\b.txt", "bravo") +
           "\nCan't open the file... E:\\WORK\\SUB\\d\\held.txt\n\n" +
           report_block("E:\\WORK\\SUB\\d\\Sub\\deep\\c.txt", "charlie") + "\n" +
           report_block("d:data\\e.txt", "echo") + "\\missing Not found\n\n" + "\nEnd of the report... 6 items\n\n"));
  EXPECT_EQ(ran.status, 2u);
}

}  // namespace
