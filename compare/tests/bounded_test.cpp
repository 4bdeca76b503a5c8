// The bounded comparison against the in-memory one on random reports: appended runs, case twins,
// files named twice, renames, unreadable files, fensumd's drive paths and aliases, fensum-tree's
// runs and stamps, at bounds that spill at every few entries and at none.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/bounded_listing.h"
#include "compare/tests/fragments.h"

namespace {

struct Random {
  std::mt19937 engine;
  unsigned below(unsigned n) { return static_cast<unsigned>(engine() % n); }
};

std::string random_name(Random& random, bool alias) {
  if (alias) return "LONGNA~" + std::to_string(1 + random.below(2)) + ".TXT";
  static const char* const names[] = {"a", "A", "b", "B", "longname.txt", "Long Name.txt", "c.d", "x~1"};
  return names[random.below(8)];
}

std::string random_path(Random& random, bool alias) {
  std::string path;
  for (unsigned depth = random.below(3); depth-- > 0;) path += random_name(random, false) + "/";
  return path + random_name(random, alias);
}

std::string random_block(Random& random, const std::string& path) {
  const unsigned contents = random.below(6);  // few contents: renames, and files alike
  const char* const stamps[] = {" 7-25-92  2:05:36p", " 7-25-92  3:05:36p", " 1-01-80 12:00:00a"};
  if (random.below(20) == 0) return "Can't open the file... " + path + "\n\n";
  return block(path, contents * 7 % 5, static_cast<std::uint16_t>(contents), contents, stamps[random.below(3)],
               random.below(30) == 0 ? 1 : UINT64_MAX);
}

// A report of one to three runs, each of fensum below /r or /s/t, or of fensumd below E:\\R.
std::string random_report(Random& random, bool may_be_fensumd) {
  std::string text;
  for (unsigned runs = 1 + random.below(3); runs-- > 0;) {
    const bool fensumd = may_be_fensumd && random.below(3) == 0;
    // Runs in two directories: their keys do not follow the order of their paths.
    const bool run_root = random.below(4) != 0;
    text += run_head(fensumd ? FENSUMD_BANNER : FENSUM_BANNER);
    for (unsigned files = 1 + random.below(12); files-- > 0;) {
      std::string path = random_path(random, fensumd && random.below(3) == 0);
      if (fensumd) {
        for (char& c : path) c = c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
        path = "E:\\R\\" + path;
      } else {
        path = (run_root ? "/r/" : "/s/t/") + path;
      }
      text += random_block(random, path);
    }
  }
  return text;
}

std::string moved(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct Listing {
  std::string out;
  int status = -1;
};

Listing in_memory(const std::string& text_a, const std::string& text_b, const CompareOptions& options, bool tsv) {
  Report a, b;
  if (read_report_text(text_a, a) || read_report_text(text_b, b)) return {"unread", 2};
  if (find_roots(a, std::nullopt) || find_roots(b, std::nullopt)) return {"roots", 2};
  const Comparison comparison = compare_reports(a, b, options);
  Listing listing;
  for (const Difference& d : comparison.differences)
    listing.out += (tsv ? tsv_line(d, a, b) : difference_line(d, a, b, options)) + "\n";
  if (!tsv) listing.out += summary_line(comparison.counts) + "\n";
  listing.status = comparison_status(comparison, options);
  return listing;
}

TEST(Bounded, RandomReportsCompareAsInMemory) {
  Random random{std::mt19937(33)};
  CompareOptions zones;
  zones.stamp_offset_hours = 1;
  zones.summer_time = true;
  CompareOptions ignoring;
  ignoring.ignore_stamps = true;
  const CompareOptions options[] = {{}, zones, ignoring};
  // The kinds of line the rounds are to list, whole directories among them, and those they listed.
  const std::vector<std::string> kinds = {": renamed",      ": ambiguous",    ": only in A",
                                          ": only in B",    ": stamp only",   ": contents differ",
                                          "/: only in A (", "/: only in B (", "/: renamed in B to"};
  std::vector<bool> seen(kinds.size(), false);
  for (int round = 0; round < 400; ++round) {
    const std::string a = random_report(random, round % 2 == 0);
    // Now and then B is A with a directory renamed (its files renamed with it where their contents
    // are their own) and another re-cased.
    const std::string b =
        round % 4 == 3 ? moved(moved(a, "/a/", "/moved/"), "/b/", "/B/") : random_report(random, round % 3 == 0);
    const bool tsv = round % 5 == 0;
    // A whole directory is one line of the listing; TSV lines are one a file.
    CompareOptions chosen = options[round % 3];
    chosen.directories = !tsv;
    const Listing expected = in_memory(a, b, chosen, tsv);
    ASSERT_NE(expected.out, "unread") << a << b;
    for (std::size_t k = 0; k < kinds.size(); ++k)
      seen[k] = seen[k] || expected.out.find(kinds[k]) != std::string::npos;
    for (const std::size_t bound : {std::size_t{64}, std::size_t{3000}, std::size_t{1} << 24}) {
      const BoundedListing bounded = bounded_listing(a, b, chosen, std::nullopt, std::nullopt, bound, tsv);
      ASSERT_EQ(bounded.out, expected.out) << "round " << round << ", bound " << bound << "\nA:\n"
                                           << a << "\nB:\n"
                                           << b;
      ASSERT_EQ(bounded.status, expected.status);
    }
  }
  for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_TRUE(seen[k]) << kinds[k];
}

// A tree of long names, and a report of it made on DOS (or by fensum on a drive), which shows its directories and files
// by their aliases (which of a few names each stands for differs from round to round, and several long names could have
// most of them), some of the files changed, left out or added.
struct LongAndDos {
  std::string long_names, dos;
};

LongAndDos random_long_and_dos(Random& random) {
  static const char* const names[][2] = {{"dirname one", "DIRNAM~1"},
                                         {"dirname two", "DIRNAM~2"},
                                         {"DirName", "DIRNAME"},
                                         {"sub", "SUB"},
                                         {"longname.txt", "LONGNA~1.TXT"},
                                         {"Long Name.txt", "LONGNA~2.TXT"},
                                         {"long_name.txt", "LONG_N~1.TXT"},
                                         {"file.txt", "FILE.TXT"},
                                         {"long one", "LONGON~1"},
                                         {"lowbyte.txt", "LO12AB~1.TXT"}};
  const bool swap = random.below(2) == 0;  // ~1 and ~2 the other way round
  const auto alias = [&](unsigned k) {
    std::string shown = names[k][1];
    if (swap && shown.find('~') != std::string::npos)
      for (char& c : shown) c = c == '1' ? '2' : (c == '2' ? '1' : c);
    return shown;
  };
  // fensum's drive paths are as blind to case as fensumd's.
  LongAndDos out{run_head(), run_head(random.below(3) == 0 ? FENSUM_BANNER : FENSUMD_BANNER)};
  for (unsigned count = 1 + random.below(24); count-- > 0;) {
    std::string long_path = "/r", dos_path = "E:\\R";
    for (unsigned depth = random.below(4); depth-- > 0;) {
      const unsigned k = random.below(4) + (random.below(4) == 0 ? 4 : 0);
      long_path.append("/").append(names[k][0]);
      dos_path.append("\\").append(alias(k));
    }
    const unsigned k = 4 + random.below(6);
    long_path.append("/").append(names[k][0]);
    dos_path.append("\\").append(alias(k));
    const std::string block_long = random_block(random, long_path);
    const unsigned fate = random.below(10);
    out.long_names += block_long;
    if (fate == 0) continue;
    if (fate == 1 || !block_long.starts_with(long_path))
      out.dos += random_block(random, dos_path);
    else
      out.dos += dos_path + block_long.substr(long_path.size());
  }
  // A file named alike on both sides: no report is empty.
  out.long_names += block("/r/end", 1, 1, 1);
  out.dos += block("E:\\R\\END", 1, 1, 1);
  return out;
}

TEST(Bounded, RandomAliasesCompareAsInMemory) {
  Random random{std::mt19937(83)};
  std::size_t paired = 0;  // rounds in which some alias paired
  for (int round = 0; round < 400; ++round) {
    const LongAndDos tree = random_long_and_dos(random);
    // Two reports made on DOS, each showing its own aliases, now and then.
    const std::string a = tree.dos, b = round % 5 == 0 ? random_long_and_dos(random).dos : tree.long_names;
    const bool swapped = round % 3 == 0;
    const Listing expected = swapped ? in_memory(b, a, {}, false) : in_memory(a, b, {}, false);
    ASSERT_NE(expected.out, "unread") << a << b;
    paired += expected.out.find(" same") != std::string::npos ? 1 : 0;
    for (const std::size_t bound : {std::size_t{64}, std::size_t{1} << 24}) {
      const BoundedListing bounded = swapped ? bounded_listing(b, a, {}, std::nullopt, std::nullopt, bound)
                                             : bounded_listing(a, b, {}, std::nullopt, std::nullopt, bound);
      ASSERT_EQ(bounded.out, expected.out) << "round " << round << ", bound " << bound << "\nA:\n"
                                           << (swapped ? b : a) << "\nB:\n"
                                           << (swapped ? a : b);
    }
  }
  EXPECT_GT(paired, 200U);
}

// One key of many files, past what memory holds of a group: spellings that fold to it where one
// side is case-blind, appended runs that name it again, a run that names it again and again.
TEST(Bounded, OneKeyOfManyFilesComparesAsInMemory) {
  const auto spelt = [](unsigned k) {
    std::string name = "abcdefghijkl";
    for (std::size_t i = 0; i < name.size(); ++i)
      if ((k >> i & 1) != 0) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    return name;
  };
  const auto file = [](const std::string& path, unsigned k) { return block(path, k % 5, k % 3, k % 4); };
  // Keys before and after the wide one, in a run of their own.
  const auto around = [&](const std::string& head, const std::string& root, const std::string& wide) {
    return head + file(root + "a", 1) + file(root + "zz", 2) + wide;
  };
  std::string spellings_a = run_head(), spellings_b = run_head(FENSUM_BANNER, "C:\\R\\*");
  for (unsigned k = 0; k < 1500; ++k) spellings_a += file("/r/" + spelt(k * 7 % 4096), k);
  for (unsigned k = 0; k < 700; ++k) spellings_b += file("C:\\R\\" + spelt(k * 11 % 4096), k / 2);
  spellings_a += run_head();
  for (unsigned k = 0; k < 300; ++k) spellings_a += file("/r/" + spelt(k * 7 % 4096), k + 1);
  std::string runs_a, runs_b, again_a = run_head();
  for (unsigned run = 0; run < 400; ++run) runs_a += run_head() + file("/r/one", run);
  for (unsigned run = 0; run < 3; ++run) runs_b += run_head() + file("/s/one", run) + file("/s/a?", run);
  for (unsigned k = 0; k < 600; ++k) again_a += file("/r/one", 2) + file("/r/a?", k % 2);
  const struct {
    const char* name;
    std::string a, b;
  } cases[] = {
      {"spellings of one key", around(run_head(), "/r/", spellings_a),
       around(run_head(FENSUM_BANNER, "C:\\R\\*"), "C:\\R\\", spellings_b)},
      {"appended runs", around(run_head(), "/r/", runs_a), around(run_head(), "/s/", runs_b)},
      {"one run names a file again and again", again_a, runs_b},
      {"twins against twins", again_a, again_a},
  };
  for (const auto& c : cases)
    for (const bool swapped : {false, true}) {
      const std::string& a = swapped ? c.b : c.a;
      const std::string& b = swapped ? c.a : c.b;
      const Listing expected = in_memory(a, b, {}, false);
      ASSERT_NE(expected.out, "unread") << c.name;
      for (const std::size_t bound : {std::size_t{3000}, std::size_t{1} << 16}) {
        const BoundedListing bounded = bounded_listing(a, b, {}, std::nullopt, std::nullopt, bound);
        EXPECT_EQ(bounded.out, expected.out) << c.name << (swapped ? ", swapped" : "") << ", bound " << bound;
        EXPECT_EQ(bounded.status, expected.status) << c.name;
      }
    }
}

}  // namespace
