// The reader on fragments of reports: every line shape the programs print, on each host's line
// ends and paths, and the ways a text fails to be a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "compare/reader.h"
#include "compare/tests/fragments.h"

namespace {

const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::read: return "read";
    case Outcome::cant_open: return "cant_open";
    case Outcome::cant_read: return "cant_read";
    case Outcome::short_read: return "short_read";
    case Outcome::left_out: return "left_out";
    case Outcome::outside: return "outside";
  }
  return "?";
}

// The report in one line per entry, or the failure: "error LINE: message".
std::string described(std::string_view text) {
  Report report;
  if (const auto failure = read_report_text(text, report))
    return "error " + std::to_string(failure->line) + ": " + failure->message;
  // The first line holds the report's flags, so a report without entries still gives a line break:
  // a run of Not found alone is expected as "\n" and nothing else.
  std::string out = report.fensumd ? "fensumd " : "";
  out += report.case_insensitive ? "any-case\n" : "\n";
  for (const Entry& e : report.entries) {
    // Holds the outcome, the numbers and the stamp, whose widths are bounded. Paths and messages
    // can be of any length and are appended as strings, since snprintf would cut them.
    char line[200];
    std::snprintf(line, sizeof line, "%s %llu/%llu %04X %08X %u-%u-%u %u:%02u:%02u", outcome_name(e.outcome),
                  static_cast<unsigned long long>(e.bytes), static_cast<unsigned long long>(e.size), e.crc16, e.crc32,
                  e.stamp.year, e.stamp.month, e.stamp.day, e.stamp.hour, e.stamp.minute, e.stamp.second);
    out += std::string(entry_path(report, e)) + (e.drive_syntax ? " (drive) " : " ") + line;
    if (e.message_length) out += " [" + std::string(entry_message(report, e)) + "]";
    // The line on which the entry starts: 6 for a block right after run_head(), 7 for a can't-open
    // line there, which has an empty line before it.
    out += " @" + std::to_string(e.line) + "\n";
  }
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

// Nine bytes with the well-known check values of both CRCs for the text 123456789. The block is
// four lines, path, count, stamp line and empty line, so what follows it starts four lines further
// on.
const std::string CHECK = block("/data/check.txt", 9, 0xBB3D, 0xCBF43926);
// The year stays as printed, 92, while the 12-hour clock is turned into 24 hours: 2:05:36p becomes
// 14:05:36.
const std::string CHECK_READ = "read 9/9 BB3D CBF43926 92-7-25 14:05:36";

TEST(Reader, ReadsEveryShapeOfReport) {
  const std::vector<Case> cases = {
      {"fensum block", run_head() + CHECK, "\n/data/check.txt " + CHECK_READ + " @6\n"},
      {"CR LF", crlf(run_head() + CHECK), "\n/data/check.txt " + CHECK_READ + " @6\n"},
      {"several blocks, Not found and the extra empty line of a second pattern",
       run_head(FENSUM_BANNER, "*  NONE  SUB/*") + CHECK + "NONE Not found\n\n\n" +
           block("/data/SUB/a", 1, 0x2200, 0x8CDC1683, "12-31-99 11:59:58p"),
       "\n/data/check.txt " + CHECK_READ + " @6\n/data/SUB/a read 1/1 2200 8CDC1683 99-12-31 23:59:58 @13\n"},
      {"fensum's can't-open and can't-read lines",
       run_head() + "\nCan't open the file... /data/locked\n\n\nCan't read the file... /data/bad\n\n",
       "\n/data/locked cant_open 0/0 0000 00000000 0-0-0 0:00:00 [Can't open the file... /data/locked] @7\n"
       "/data/bad cant_read 0/0 0000 00000000 0-0-0 0:00:00 [Can't read the file... /data/bad] @10\n"},
      {"a can't-open line whose path ends in \" Not found\": the can't-open line wins",
       run_head() + "\nCan't open the file... /data/x Not found\n\n",
       "\n/data/x Not found cant_open 0/0 0000 00000000 0-0-0 0:00:00 [Can't open the file... /data/x Not found] @7\n"},
      {"fensumd's numbered lines and 8.3 names",
       run_head(FENSUMD_BANNER) +
           "\n5 Can't open the file... /data/SUB/A.TXT\n\n\n30 Can't read the file... /data/B\n\n" +
           block("/data/SUMMER~1.JPE", 3, 0x9738, 0x352441C2, " 1-01-100 12:00:00p"),
       "fensumd any-case\n/data/SUB/A.TXT cant_open 0/0 0000 00000000 0-0-0 0:00:00 "
       "[5 Can't open the file... /data/SUB/A.TXT] @7\n"
       "/data/B cant_read 0/0 0000 00000000 0-0-0 0:00:00 [30 Can't read the file... /data/B] @10\n"
       "/data/SUMMER~1.JPE read 3/3 9738 352441C2 100-1-1 12:00:00 @12\n"},
      {"drive paths, normalised", crlf(run_head() + block("E:\\WORK\\SUB\\..\\REP.TXT", 9, 0xBB3D, 0xCBF43926)),
       "any-case\nE:/WORK/REP.TXT (drive) " + CHECK_READ + " @6\n"},
      {"runs appended, one of them the usage text",
       FENSUM_BANNER +
           "Displays 16-bit and 32-bit CRC's for the file(s) specified.\nSyntax:  FENSUM filename "
           "[filename...]\nFilename(s) can contain wildcards * and ?\n" +
           run_head() + CHECK + run_head(FENSUMD_BANNER) + block("/data/CHECK.TXT", 9, 0xBB3D, 0xCBF43926),
       "fensumd any-case\n/data/check.txt " + CHECK_READ + " @11\n/data/CHECK.TXT " + CHECK_READ + " @20\n"},
      {"a run of Not found alone", run_head(FENSUM_BANNER, "X") + "X Not found\n\n", "\n"},
      {"sizes wider than the field, and sizes of 32-bit builds printed negative",
       run_head() + "/a\n12345678901 Bytes Processed\n12345678901  7-25-92  2:05:36p     16-bit CRC = 0001   "
                    "32-bit CRC = 00000002\n\n/b\n-2147483648 Bytes Processed\n-2147483648  7-25-92  2:05:36p     "
                    "16-bit CRC = 0001   32-bit CRC = 00000002\n\n",
       "\n/a read 12345678901/12345678901 0001 00000002 92-7-25 14:05:36 @6\n"
       "/b read 2147483648/2147483648 0001 00000002 92-7-25 14:05:36 @10\n"},
      {"clock edges and a cleared record",
       run_head() + block("/m", 0, 0, 0, "10-10-90 12:07:02a") + block("/n", 0, 0, 0, " 0-00-80 12:00:00p") +
           block("/y", 0, 0, 0, "12-31-207 11:59:58a"),
       "\n/m read 0/0 0000 00000000 90-10-10 0:07:02 @6\n/n read 0/0 0000 00000000 80-0-0 12:00:00 @10\n"
       "/y read 0/0 0000 00000000 207-12-31 11:59:58 @14\n"},
      {"bytes processed other than the size: changed while read",
       run_head() + block("/grew", 9, 0xBB3D, 0xCBF43926, " 7-25-92  2:05:36p", 12),
       "\n/grew short_read 12/9 BB3D CBF43926 92-7-25 14:05:36 [12 Bytes Processed of a size of 9] @6\n"},
      {"invalid UTF-8 is read as bytes and kept as they are",
       run_head() + block("/data/caf\xE9 \xFF\xC3(\xC0\x80\xE2\x80", 9, 0xBB3D, 0xCBF43926) +
           "\nCan't read the file... /data/\xED\xA0\x80\x9B\n\n",
       "\n/data/caf\xE9 \xFF\xC3(\xC0\x80\xE2\x80 " + CHECK_READ +
           " @6\n/data/\xED\xA0\x80\x9B cant_read 0/0 0000 00000000 0-0-0 0:00:00 [Can't read the file... "
           "/data/\xED\xA0\x80\x9B] @11\n"},
      {"a path line that reads like a message is still the block's path", run_head() + block("/x Not found", 0, 0, 0),
       "\n/x Not found read 0/0 0000 00000000 92-7-25 14:05:36 @6\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.name;
}

TEST(Reader, FailsAtTheLineThatIsNoReport) {
  const std::string head = run_head();  // lines 1 to 5
  // Stamp lines are checked by column: the size is right-aligned in ten, so one blank too few is
  // malformed. 18446744073709551616 is 2 to the 64th, one more than 64 bits hold, and has a
  // message of its own. The string with a NUL is given its length, 5, as a plain literal would end
  // at the NUL.
  const std::vector<Case> cases = {
      {"empty file", "", "error 1: not a report: no banner of fensum or fensumd"},
      {"only empty lines", "\n\n", "error 3: not a report: no banner of fensum or fensumd"},
      {"other text", "hello\n", "error 1: not a report: no banner of fensum or fensumd before this line"},
      {"banner alone", FENSUM_BANNER, "error 3: report cut off in the middle of a block"},
      {"banner of another program", "\nCHECK - Cyclic Redundancy Checker     Version 3.0\n",
       "error 2: not a report: no banner of fensum or fensumd before this line"},
      {"banner without echo", FENSUM_BANNER + "*\n",
       "error 3: expected \"Command line entered:\" or the usage text after the banner"},
      {"echo without empty line", FENSUM_BANNER + "Command line entered:\n*  \nx\n",
       "error 5: expected an empty line after the command line"},
      {"run with no file", head, "error 6: report cut off before the first file of its run"},
      {"second run with no file", head + CHECK + head + run_head(), "error 16: run cut off before its first file"},
      {"cut after the path", head + "/data/check.txt\n", "error 7: report cut off in the middle of a block"},
      {"cut after the count", head + "/data/check.txt\n9 Bytes Processed\n",
       "error 8: report cut off in the middle of a block"},
      {"cut before the block's empty line", head + CHECK.substr(0, CHECK.size() - 1),
       "error 9: report cut off in the middle of a block"},
      {"cut in a line", head + CHECK.substr(0, CHECK.size() - 10), "error 8: report cut off in the middle of a line"},
      {"Not found without its empty line", head + "X Not found\n", "error 7: report cut off in the middle of a block"},
      {"two messages on adjacent lines", run_head(FENSUM_BANNER, "X  Y") + "X Not found\nY Not found\n\n",
       "error 7: expected an empty line after the line before"},
      {"lower-case CRC",
       head + "/a\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = 22aa   32-bit "
              "CRC = 8CDC1683\n\n",
       "error 8: malformed stamp line"},
      {"size misaligned",
       head + "/a\n1 Bytes Processed\n        1  7-25-92  2:05:36p     16-bit CRC = 2200   32-bit "
              "CRC = 8CDC1683\n\n",
       "error 8: malformed stamp line"},
      {"hour 13 on a 12-hour clock", head + block("/a", 1, 1, 1, " 7-25-92 13:05:36p"),
       "error 8: malformed stamp line"},
      {"size beyond 64 bits",
       head + "/a\n1 Bytes Processed\n18446744073709551616  7-25-92  2:05:36p     16-bit CRC = "
              "2200   32-bit CRC = 8CDC1683\n\n",
       "error 8: size too large"},
      {"count beyond 64 bits", head + "/a\n99999999999999999999 Bytes Processed\n",
       "error 7: count of bytes processed too large"},
      {"trailing text after the CRCs",
       head + "/a\n1 Bytes Processed\n         1  7-25-92  2:05:36p     16-bit CRC = "
              "2200   32-bit CRC = 8CDC16830\n\n",
       "error 8: malformed stamp line"},
      {"a line no program prints", head + CHECK + "garbage\n\n",
       "error 10: not a line of a report of fensum or fensumd"},
      {"can't-open line without a path", head + "\nCan't open the file... \n\n",
       "error 7: not a line of a report of fensum or fensumd"},
      {"NUL bytes in a line", head + std::string("/a\0b\n", 5) + "x\n",
       "error 6: not a line of a report of fensum or fensumd"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.name;
}

// A run that ran out of memory stops with "Memory allocation error": before its first file (no read
// buffer) or after the blocks it printed (a listing). Either way files it named are missing.
TEST(Reader, MemoryAllocationErrorSaysHowFarTheRunGot) {
  const std::string head = run_head();  // lines 1 to 5
  const std::string none = "the run ended in \"Memory allocation error\" before it read any file";
  const std::string after = "the run was cut short by \"Memory allocation error\" after ";
  const std::vector<Case> cases = {
      {"before any file", head + "Memory allocation error\n", "error 6: " + none},
      {"after Not found only", run_head(FENSUM_BANNER, "X  *") + "X Not found\n\nMemory allocation error\n",
       "error 8: " + none},
      {"after one block", head + CHECK + "Memory allocation error\n",
       "error 10: " + after + "1 file: the rest of it was never read"},
      {"after a block and a can't-open line",
       head + CHECK + "\nCan't open the file... /data/locked\n\nMemory allocation error\n",
       "error 13: " + after + "2 files: the rest of it was never read"},
      {"the files of an earlier run do not count", head + CHECK + head + "Memory allocation error\n",
       "error 15: " + none},
      {"CR LF, after one block", crlf(head + CHECK + "Memory allocation error\n"),
       "error 10: " + after + "1 file: the rest of it was never read"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.name;
}

// A report cut after any of its lines is a failure at a line of it or just past its end, unless
// the cut leaves every item whole and every pattern of the echo answered (then it cannot be
// seen), and then it holds the entries read so far.
TEST(Reader, ReportCutAfterEveryLine) {
  const std::string full = run_head(FENSUMD_BANNER, "*  NONE  SUB/*") + CHECK +
                           "\n5 Can't open the file... /data/X\n\nNONE Not found\n\n\n" +
                           block("/data/SUB/B", 2, 0x72E2, 0x96FD19D8) + block("/data/SUB/C", 2, 0x72E2, 0x96FD19D8);
  // The lines after which the last pattern has been answered and its items are whole.
  const std::vector<std::size_t> whole = {19, 23};
  Report all;
  ASSERT_FALSE(read_report_text(full, all));
  std::size_t lines = 0;
  for (std::size_t end = full.find('\n'); end != std::string::npos; end = full.find('\n', end + 1)) {
    ++lines;
    Report report;
    const auto failure = read_report_text(full.substr(0, end + 1), report);
    const bool expected_whole = std::find(whole.begin(), whole.end(), lines) != whole.end();
    EXPECT_EQ(!failure, expected_whole) << "cut after line " << lines;
    if (failure) {
      EXPECT_LE(failure->line, lines + 1) << "cut after line " << lines;
    } else {
      // Fatal, as the loop below indexes the full report's entries with this report's count.
      ASSERT_LE(report.entries.size(), all.entries.size());
      for (std::size_t i = 0; i < report.entries.size(); ++i)
        EXPECT_EQ(entry_path(report, report.entries[i]), entry_path(all, all.entries[i]));
    }
  }
  // Ties the line numbers in whole to the text: should a fragment gain or lose a line, this fails
  // too.
  EXPECT_EQ(lines, 23u);
}

// Bytes fed in pieces of every size give the report fed whole, with lines of megabytes too.
TEST(Reader, PiecesOfAnySize) {
  // 3 MiB, well below the limit of 64 MiB for a line, so it has to be put together from many
  // pieces and accepted.
  const std::string long_path = "/" + std::string(3 << 20, 'n');
  // CR LF ends matter here: with pieces of one byte each CR arrives apart from its LF, and the
  // line end has to be recognised all the same.
  const std::string text = crlf(run_head() + CHECK + block(long_path, 1, 0x2200, 0x8CDC1683));
  for (std::size_t piece : {1u, 2u, 7u, 4096u}) {
    ReportReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece)
      feed_report(reader, std::string_view(text).substr(at, piece));
    // finish_report() makes the end of the text known, as a feed cannot tell a pause from the end.
    // The failure is read only when the assertion fails, since a good report has none.
    ASSERT_TRUE(finish_report(reader)) << piece << ": " << reader.failure->message;
    ASSERT_EQ(reader.report.entries.size(), 2u);
    EXPECT_EQ(entry_path(reader.report, reader.report.entries[1]), long_path);
    EXPECT_EQ(reader.report.entries[1].line, 10u);
  }
}

TEST(Reader, NormalisesPaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/./sub//a.txt", "/data/sub/a.txt"},
      {"/data/sub/../a.txt", "/data/a.txt"},
      {"/../a", "/../a"},
      {"x/../../a", "../a"},
      {"/dir/a\\b.txt", "/dir/a\\b.txt"},  // a POSIX name may hold a backslash
      {"e:\\WORK\\SUB\\..\\REP.TXT", "E:/WORK/REP.TXT"},
      {"D:REP.TXT", "D:REP.TXT"},
      {"D:..\\REP.TXT", "D:../REP.TXT"},
      {"\\\\server\\share\\a", "//server/share/a"},
      {"DATA\\REP.TXT", "DATA/REP.TXT"},
      {"A:\\README.", "A:/README"},
      {"A:\\SUB.\\BASHRC~1.", "A:/SUB/BASHRC~1"},
      {"A:\\..\\...", "A:/../..."},
      {"/posix/name.", "/posix/name."},
  };
  for (const auto& [path, expected] : cases) {
    bool drive_syntax = false;
    EXPECT_EQ(normalised_path(path, drive_syntax), expected) << path;
  }
}

}  // namespace

namespace {

// A run answers every pattern it echoes, in order: a "Not found" line or the files it found.
// A report cut before the answer of a pattern is cut off, though every item it holds is
// whole; a pattern with two blanks in a row is one where that is the only reading that fits.
TEST(Reader, RunsAnswerEveryPatternTheyEcho) {
  const std::string two_answers = run_head(FENSUM_BANNER, "*  NOTHING") + CHECK + "NOTHING Not found\n\n";
  const std::string cut = "error 10: run cut off: NOTHING of its command line was never answered";
  const std::vector<Case> cases = {
      {"whole", two_answers, "\n/data/check.txt " + CHECK_READ + " @6\n"},
      {"cut before the last Not found", two_answers.substr(0, two_answers.find("NOTHING Not")), cut},
      {"the same, with a run after it", two_answers.substr(0, two_answers.find("NOTHING Not")) + run_head() + CHECK,
       "error 11: run cut off: NOTHING of its command line was never answered"},
      {"cut before a pattern that found files", run_head(FENSUM_BANNER, "*  SUB/*") + CHECK,
       "error 10: run cut off: SUB/* of its command line was never answered"},
      {"an empty pattern, not found", run_head(FENSUM_BANNER, "") + " Not found\n\n", "\n"},
      {"two blanks in a found pattern, at the end",
       run_head(FENSUM_BANNER, "*.TXT  MY  *") + CHECK + "\n" + block("/data/my  notes", 1, 0x2200, 0x8CDC1683),
       "\n/data/check.txt " + CHECK_READ + " @6\n/data/my  notes read 1/1 2200 8CDC1683 92-7-25 14:05:36 @11\n"},
      {"two blanks in a found pattern, before a Not found",
       run_head(FENSUM_BANNER, "A  B*  NONE") + block("/data/a  bc", 1, 0x2200, 0x8CDC1683) + "NONE Not found\n\n",
       "\n/data/a  bc read 1/1 2200 8CDC1683 92-7-25 14:05:36 @6\n"},
      {"two blanks in a Not found pattern", run_head(FENSUM_BANNER, "A  B  *") + "A  B Not found\n\n\n" + CHECK,
       "\n/data/check.txt " + CHECK_READ + " @9\n"},
      {"a Not found line of no echoed pattern", run_head(FENSUM_BANNER, "*  X") + CHECK + "Y Not found\n\n",
       "error 10: a \"Not found\" line for no pattern of its command line"},
      {"a Not found line past a pattern never answered",
       run_head(FENSUM_BANNER, "CHECK*  B  C") + CHECK + "C Not found\n\n",
       "error 10: a \"Not found\" line for no pattern of its command line"},
      {"more answers than patterns", run_head() + CHECK + "\n" + block("/data/b", 1, 0x2200, 0x8CDC1683),
       "error 11: more patterns reported than the command line names"},
      {"fensumd's 8.3 names hold no two blanks", run_head(FENSUMD_BANNER, "*.*  NONE") + block("/D/A.TXT", 0, 0, 0),
       "error 10: run cut off: NONE of its command line was never answered"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.name;
}

// Each run's root ("absolute", or "-" for none), or the failure: "error LINE: message".
std::string roots(std::string_view text) {
  Report report;
  if (const auto failure = read_report_text(text, report))
    return "error " + std::to_string(failure->line) + ": " + failure->message;
  std::string out;
  // One item for each run, ended by a semicolon, so "/h;/g;" is two runs with two roots.
  for (const Run& run : report.runs) out += (run.absolute ? "absolute" : run.directory.value_or("-")) + ";";
  return out;
}

std::string file(std::string_view path) { return block(path, 1, 0x2200, 0x8CDC1683); }

// The echo ends every pattern with two blanks, and a pattern may hold two blanks (or
// end or begin with one) itself: a run is whole where some reading gives each answer the
// pattern it fits, and the root comes from the one its first files were given.
TEST(Reader, PatternsWithTwoBlanksInThem) {
  const std::string found_found = run_head(FENSUM_BANNER, "MY  *.TXT  *.C") + file("/h/MY  notes.txt");
  const std::string in_fensumd = run_head(FENSUMD_BANNER, "MY  DIR/*.*  *.TXT") + file("/H/MY  DIR/A.TXT");
  const std::string trailing = run_head(FENSUM_BANNER, "A.TXT   *") + "A.TXT  Not found\n\n";
  const std::vector<Case> cases = {
      {"found, then found", found_found + "\n" + file("/h/a.c"), "/h;"},
      {"found in a directory with two blanks, then found",
       run_head(FENSUM_BANNER, "MY  SUB/*  *.C") + file("/h/MY  SUB/a") + "\n" + file("/h/b.c"), "/h;"},
      {"found, then Not found",
       run_head(FENSUM_BANNER, "MY  *.TXT  NONE") + file("/h/MY  a.txt") + "NONE Not found\n\n", "/h;"},
      {"Not found with three blanks, then found",
       run_head(FENSUM_BANNER, "A   B  *") + "A   B Not found\n\n\n" + file("/h/c"), "/h;"},
      {"a trailing blank makes three", trailing + "\n" + file("/h/c"), "/h;"},
      {"a trailing blank on a found pattern",
       run_head(FENSUM_BANNER, "*.TXT   NONE") + file("/h/a.txt ") + "NONE Not found\n\n", "/h;"},
      {"a leading blank makes three", run_head(FENSUM_BANNER, "A   *") + "A Not found\n\n\n" + file("/h/ x"), "/h;"},
      {"fensumd, found in a directory with two blanks, then found", in_fensumd + "\n" + file("/H/B.TXT"), "/H;"},
      {"fensumd, Not found with two blanks, then found",
       run_head(FENSUMD_BANNER, "A  B  *.*") + "A  B Not found\n\n\n" + file("/H/C.TXT"), "/H;"},
      {"drive paths and CR LF",
       crlf(run_head(FENSUM_BANNER, "MY  *.TXT  *.C") + file("E:\\WORK\\MY  NOTES.TXT") + "\n" + file("E:\\WORK\\A.C")),
       "E:/WORK;"},
      {"a name no pattern fits here (a short name) may answer any of them",
       run_head(FENSUM_BANNER, "*.TXT  B") + file("/h/LONG NAME.TEXT") + "B Not found\n\n", "/h;"},
      {"the root from the reading that answers all: the longer pattern",
       run_head(FENSUM_BANNER, "*  D/*  NONE") + file("/h/*  D/f") + "NONE Not found\n\n", "/h;"},
      {"the root from the reading that answers all: the shorter one",
       run_head(FENSUM_BANNER, "*  D/*") + file("/h/*  D/f") + "\n" + file("/h/*  D/g"), "/h/*  D;"},
      {"runs after one another", found_found + "\n" + file("/h/a.c") + run_head() + file("/g/x"), "/h;/g;"},

      {"found, then found, cut before the second", found_found,
       "error 10: run cut off: *.C of its command line was never answered"},
      {"found, then Not found, cut before the second",
       run_head(FENSUM_BANNER, "MY  *.TXT  NONE") + file("/h/MY  a.txt"),
       "error 10: run cut off: NONE of its command line was never answered"},
      {"a trailing blank, cut after it", trailing, "error 8: run cut off: * of its command line was never answered"},
      {"fensumd, cut before the second", in_fensumd,
       "error 10: run cut off: *.TXT of its command line was never answered"},
      {"more answers than any reading has patterns", found_found + "\n" + file("/h/a.c") + "\n" + file("/h/b"),
       "error 16: more patterns reported than the command line names"},
      {"a Not found line that no reading names", found_found + "C Not found\n\n",
       "error 10: a \"Not found\" line for no pattern of its command line"},
  };
  for (const Case& c : cases) EXPECT_EQ(roots(c.text), c.expected) << c.name;
}

// Echoes made so that every answer could take many patterns, or so that fitting one takes
// long, read in time linear in the report: the readings and each answer's work are bounded, and a
// run that meets a bound is matched no further and not called cut off.
TEST(Reader, CraftedEchoStaysLinear) {
  // Every pattern is "*" and every name holds two blanks eight times: each answer fits the
  // next one to nine patterns, so that the readings multiply.
  constexpr int MANY = 20000;
  std::string stars = "*", multiplying;
  for (int i = 1; i < MANY; ++i) stars += "  *";
  multiplying = run_head(FENSUM_BANNER, stars);
  // One file for each specification, with the empty line between groups, so the run is complete
  // when each star takes one file.
  for (int i = 0; i < MANY; ++i) {
    if (i > 0) multiplying += '\n';
    multiplying += file(std::string("/d/x  x  x  x  x  x  x  x").append(std::to_string(i)));
  }
  // Names of 4,000 letters against patterns that the match takes quadratic time on.
  constexpr int LONG = 2000;
  // The name has no b, so a plain match that tries each start compares some 2000 letters at about
  // 2000 starts: 4 million steps for one answer, and 8 billion for 2000 answers if nothing bounds
  // them.
  const std::string pattern = std::string("*").append(2000, 'a') + "b", name = std::string("/d/").append(4000, 'a');
  std::string patterns = pattern, slow;
  for (int i = 1; i < LONG; ++i) patterns += "  " + pattern;
  slow = run_head(FENSUM_BANNER, patterns);
  for (int i = 0; i < LONG; ++i) {
    if (i > 0) slow += '\n';
    slow += file(name);
  }

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(roots(multiplying), "/d;");
  EXPECT_EQ(roots(slow), "absolute;");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0) << "superlinear in the answers";  // linear: well under a second here
}

// Paths that go up a directory they named (q/../b, C:q\..\b) are normalised within themselves: the
// report's text before them is never searched for their last component.
TEST(Reader, CraftedDotDotPathsStayLinear) {
  constexpr int BLOCKS = 300000;
  for (const char* form : {"q/../b", "C:q\\..\\b"}) {
    std::string text = run_head();
    for (int i = 0; i < BLOCKS; ++i) text += block(form + std::to_string(i), 1, 1, 1);
    Report report;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_report_text(text, report)) << form;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(report.entries.size(), static_cast<std::size_t>(BLOCKS)) << form;
    EXPECT_EQ(entry_path(report, report.entries.back()), (form[0] == 'C' ? "C:b" : "b") + std::to_string(BLOCKS - 1));
    EXPECT_LT(seconds, 20.0) << "quadratic in the blocks: " << form;  // linear: well under a second here
  }
}

// Lines that no LF ends: CRs alone, and a line that grows past the limit, which fails as soon as
// it is that long rather than when (if ever) its end arrives.
TEST(Reader, LinesWithoutTheirEnd) {
  EXPECT_EQ(described("\rFENSUM - Cyclic Redundancy Checker     Version 2.0,rvk   7/25/92\rCommand line entered:\r"),
            "error 1: lines end in CR alone, which neither fensum nor fensumd prints: not a report");
  ReportReader reader;
  feed_report(reader, run_head());
  const std::string mebibyte(1 << 20, 'x');
  std::size_t fed = 0;
  // The second condition ends the loop for a reader that does not fail, which the assertion below
  // then reports.
  while (reader.state != ReaderState::done && fed <= LINE_LIMIT + mebibyte.size()) {
    feed_report(reader, mebibyte);
    fed += mebibyte.size();
  }
  ASSERT_TRUE(reader.failure);
  EXPECT_EQ(reader.failure->line, 6u);
  EXPECT_EQ(reader.failure->message, "line longer than 64 MiB: not a report");
  // After 64 pieces exactly the limit has been fed, which is still allowed; the 65th passes it and
  // has to fail at once.
  EXPECT_GT(fed, LINE_LIMIT);
  EXPECT_LE(fed, LINE_LIMIT + mebibyte.size());
  // Capacity, not size: clearing a string can leave its memory allocated, and a size of 0 would
  // not show that.
  EXPECT_LT(reader.carry.capacity(), std::size_t{1} << 20);  // what it held is let go
}

}  // namespace
