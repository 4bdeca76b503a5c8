/*
 * Checks how file names are brought into DOS's 8.3 form and how patterns are matched against that
 * form. The table tests loop with EXPECT and print the input, so one failing row does not hide the
 * rows after it. The alias tests pass a whole list of names at once, because the number in an
 * alias depends on the other names; each result stands at the index of its input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "int21/short_names.h"

namespace {

using Names = std::vector<std::string>;

// Case does not matter here, and the extension may be missing, but a dot needs one to three
// characters after it and one to eight before it.
TEST(ShortName, ValidNames) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},           {"readme.txt", true}, {"ABCDEFGH.IJK", true}, {"A~1.B", true},
      {"!#$%&'(.)-@", true}, {"_`{}~", true},      {"ABCDEFGHI", false},   {"A.BCDE", false},
      {"A.B.C", false},      {".profile", false},  {"A.", false},          {"", false},
      {"my file", false},    {"A+B", false},       {"A[1]", false},        {"caf\xC3\xA9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::is_short_name(c.name), c.valid) << c.name;
}

TEST(ShortName, ValidNamesAreUpperCasedAndOthersGetAliases) {
  const Names names = {"Data.bin", "my long name.markdown", "archive.tar.gz", ".profile", "+++.txt", "README"};
  // Blanks are dropped and the base is cut to six characters to leave room for ~1, so "my long
  // name" gives MYLONG~1. A leading dot starts no extension, and +++ leaves nothing before the ~1.
  EXPECT_EQ(dos::short_names(names),
            (Names{"DATA.BIN", "MYLONG~1.MAR", "ARCHIV~1.GZ", "PROFIL~1", "~1.TXT", "README"}));
}

TEST(ShortName, CollidingAliasesAreNumbered) {
  // Each extension counts on its own: the names differ already there.
  const Names names = {"long name one.txt", "long name three.txt", "long name two.txt", "longname.text"};
  EXPECT_EQ(dos::short_names(names), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~1.TEX"}));
}

TEST(ShortName, ANameDifferingOnlyInCaseGetsAnAlias) {
  // In the order of compare_names the upper-case spelling comes first and keeps the name.
  const Names names = {"README.TXT", "ReadMe.txt", "readme.txt"};
  EXPECT_EQ(dos::short_names(names), (Names{"README.TXT", "README~1.TXT", "README~2.TXT"}));
}

TEST(ShortName, AliasesPassOverNamesThatExist) {
  const Names names = {"a long one.txt", "ALONGO~1.TXT", "ALONGO~3.TXT", "another long.txt"};
  // ALONGO~1.TXT stands later in the list than the long name that would take it, so the existing
  // short names must be known before the first alias is given. The first free number is 2.
  EXPECT_EQ(dos::short_names(names), (Names{"ALONGO~2.TXT", "ALONGO~1.TXT", "ALONGO~3.TXT", "ANOTHE~1.TXT"}));
}

TEST(ShortName, TheBaseShrinksToKeepEightCharacters) {
  Names names;
  for (int i = 0; i < 12; ++i) names.push_back("many names " + std::to_string(100 + i) + ".dat");
  const Names result = dos::short_names(names);
  EXPECT_EQ(result[0], "MANYNA~1.DAT");
  EXPECT_EQ(result[8], "MANYNA~9.DAT");
  // Two digits leave five characters of the base: 5 + 1 + 2 = 8.
  EXPECT_EQ(result[9], "MANYN~10.DAT");
  EXPECT_EQ(result[11], "MANYN~12.DAT");
}

// What follows a * within its field does not count, so A*B.TXT takes A.TXT. A ? also matches past
// the end of a field, so RE?.TXT takes RE.TXT. A pattern without a dot asks for an empty
// extension.
TEST(ShortNameMatch, NameAndExtensionFieldsMatchApart) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"R*.TXT", "REP.TXT", true},
      {"R*.TXT", "AREP.TXT", false},
      {"R*", "REP", true},
      {"R*", "REP.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"REP.TXT", "REP.TXT", true},
      {"rep.txt", "REP.TXT", true},
      {"REP", "REP.TXT", false},
      {"RE?.TXT", "REP.TXT", true},
      {"RE?.TXT", "RE.TXT", true},
      {"RE?.TXT", "REPS.TXT", false},
      {"R?P.T?T", "RAP.TXT", true},
      {"A.?", "A", true},
      {"A.??", "A.BC", true},
      {"A*B.TXT", "AXB.TXT", true},
      {"A*B.TXT", "A.TXT", true},
      {"*.T*", "A.TXT", true},
      {"*.T*", "A.DAT", false},
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
      {"*.MARKDOWN", "MYLONG~1.MAR", true},
      {"A.B.C", "A.B", false},
      {"", "A", false},
      // A second dot makes no 8.3 name: nothing matches, not even the name before it.
      {"REPORT.TXT.BAK", "REPORT.TXT", false},
      {"*.*.*", "A.TXT", false},
      {"*.*.", "README", false},
      {"A..", "A", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos::short_name_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosReading, ComponentsAreCutTo8Dot3WithoutADotAtTheEnd) {
  const struct {
    const char* component;
    const char* reading;
  } cases[] = {
      {"SUB", "SUB"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"EXT.DIRX", "EXT.DIR"},
      {"SUB.", "SUB"},
      {"abcdefghij.extension", "abcdefgh.ext"},
      {"Long Name", "Long Nam"},
      {"EXT.DIR.X", ""},
      {"SUB..", ""},
      {".HIDDEN", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::dos_reading(c.component), c.reading) << c.component;
}

}  // namespace
