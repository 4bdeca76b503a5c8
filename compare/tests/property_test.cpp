// The comparison as a property: random trees (case twins, control characters and a literal '?',
// several DIRs, appended runs of different directories) and random damage to a copy (a file
// corrupted, lost, added, or two swapped), every report form of the original against every form of
// the copy, a walked tree among them. The status is 0 exactly when nothing was damaged, unless two
// files show as one path, which is then ambiguous (1); never 2. FENSUM_PROPERTY_CASES sets how many
// trees (200 by default), FENSUM_PROPERTY_SEED the first seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compare/output.h"
#include "compare/pairing.h"
#include "compare/reader.h"
#include "compare/tests/fragments.h"
#include "compare/tests/random_trees.h"
#include "compare/walked_tree.h"
#include "text/shown.h"

namespace {

using namespace random_trees;

const std::string TREE_BANNER = "\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n";

std::string file_block(const std::string& path, const File& f) {
  return block(shown(path), f.data.size(), crc16_arc(f.data), crc32_iso_hdlc(f.data));
}
std::string end_line(std::size_t items) { return "\nEnd of the report... " + std::to_string(items) + " items\n\n"; }

// One fensum-tree run of the DIRs (below root; "" for root itself), each DIR's files after the DIR's
// first.
std::string tree_run(const Tree& tree, const std::string& root, const std::vector<std::string>& dirs) {
  std::string words;
  for (const std::string& dir : dirs) words += shown(dir.empty() ? root : root + dir + "/") + "  ";
  std::string text = run_head(TREE_BANNER, words.substr(0, words.size() - 2));
  std::size_t items = 0;
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    bool first = true;
    for (const File& f : tree.files) {
      const std::string path = f.directory + "/" + f.name;
      if (!dirs[k].empty() && !path.starts_with(dirs[k] + "/")) continue;
      if (k > 0 && std::exchange(first, false)) text += "\n";
      text += file_block(root + path, f);
      ++items;
    }
  }
  return text + end_line(items);
}

enum class Form { walked, tree, dirs, appended_trees, appended_checkers };
const char* const FORM_NAMES[] = {"walked", "tree", "dirs", "appended_trees", "appended_checkers"};

// The tree at root (ending in '/') in one form; walked: as fensum-compare takes a directory, with
// the names as they are.
Report report_of(const Tree& tree, const std::string& root, Form form, std::string& text) {
  text.clear();
  switch (form) {
    case Form::walked: {
      Report report;
      WalkedTree walked = start_walked_tree(report, shown(root));
      // 7-25-92 2:05:36p, packed.
      const StampFields stamp{(92 - 80) << 9 | 7 << 5 | 25, 14 << 11 | 5 << 5 | 36 / 2, 0};
      for (const File& f : tree.files) {
        const std::string path = root + f.directory + "/" + f.name;
        StampFields status = stamp;
        status.size = f.data.size();
        const WalkRecord record{RecordKind::file, path,
                                BlockFields{f.data.size(), status, CrcPair{crc16_arc(f.data), crc32_iso_hdlc(f.data)}}};
        EXPECT_EQ(take_record(walked, record), WalkVerdict::go_on);
      }
      EXPECT_FALSE(walked.failure) << walked.failure->message;
      text = "(walked)";
      return report;
    }
    case Form::tree: text = tree_run(tree, root, {""}); break;
    case Form::dirs: text = tree_run(tree, root, tree.tops); break;
    case Form::appended_trees:
      for (const std::string& top : tree.tops) text += tree_run(tree, root, {top});
      break;
    case Form::appended_checkers:
      // Run in each directory that holds files: cd DIRECTORY && fensum '*'.
      for (const std::string& directory : tree.directories) {
        std::string blocks;
        for (const File& f : tree.files)
          if (f.directory == directory) blocks += file_block(root + directory + "/" + f.name, f);
        if (!blocks.empty()) text += run_head() + blocks;
      }
      break;
  }
  Report report;
  const auto failure = read_report_text(text, report);
  EXPECT_FALSE(failure) << failure->line << ": " << failure->message << "\n" << text;
  return report;
}

// Whether two files of the tree show as one path to a comparison of the two forms (where keys are
// folded, files spelt alike pair first: case twins spelt as they are stay apart).
bool shown_alike(const Tree& tree, Form a, Form b) {
  if (a == Form::walked && b == Form::walked) return false;
  std::set<std::string> keys;
  for (const File& f : tree.files)
    if (!keys.insert(shown(f.directory + "/" + f.name)).second) return true;
  return false;
}

// The status of the comparison, and its lines in out.
int status_of(Report a, Report b, std::string& out) {
  if (a.real_names != b.real_names) show_names(a.real_names ? a : b);
  if (find_roots(a, std::nullopt) || find_roots(b, std::nullopt)) return 2;
  if (!a.unread.empty() || !b.unread.empty()) return 2;
  const Comparison comparison = compare_reports(a, b, {});
  for (const Difference& d : comparison.differences) out += difference_line(d, a, b, {}) + "\n";
  out += summary_line(comparison.counts) + "\n";
  return comparison_status(comparison, {});
}

TEST(Property, StatusIsZeroExactlyWhenNothingWasDamaged) {
  const std::uint64_t cases = from_environment("FENSUM_PROPERTY_CASES", 200);
  const std::uint64_t first_seed = from_environment("FENSUM_PROPERTY_SEED", 31);
  constexpr Form FORMS[] = {Form::walked, Form::tree, Form::dirs, Form::appended_trees, Form::appended_checkers};
  std::uint64_t comparisons = 0, damaged = 0, failures = 0;
  for (std::uint64_t seed = first_seed; seed < first_seed + cases && failures < 5; ++seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::size_t serial = 0;
    const Tree original = random_tree(rng, serial);
    Tree copy = original;
    Damage what = static_cast<Damage>(below(rng, 5));
    if (!damage(rng, copy, what, serial)) what = Damage::none;
    damaged += what != Damage::none;
    for (const Form form_a : FORMS)
      for (const Form form_b : FORMS) {
        std::string text_a, text_b;
        const Report a = report_of(original, "/o/", form_a, text_a), b = report_of(copy, "/c/", form_b, text_b);
        std::string out;
        const int status = status_of(a, b, out);
        ++comparisons;
        const int expected = what != Damage::none || shown_alike(original, form_a, form_b) ? 1 : 0;
        if (status == expected) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << ": " << DAMAGE_NAMES[static_cast<int>(what)] << ", "
                      << FORM_NAMES[static_cast<int>(form_a)] << " against " << FORM_NAMES[static_cast<int>(form_b)]
                      << ": status " << status << ", expected " << expected << "\n"
                      << out << "A:\n"
                      << text_a << "\nB:\n"
                      << text_b;
      }
  }
  std::printf("%llu trees, %llu of them damaged, %llu comparisons, %llu failures\n",
              static_cast<unsigned long long>(cases), static_cast<unsigned long long>(damaged),
              static_cast<unsigned long long>(comparisons), static_cast<unsigned long long>(failures));
}

}  // namespace
