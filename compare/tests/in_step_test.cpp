// Records paired as they come, in tree order: the same answer as the bounded comparison of the same
// reports, on random trees reported in a walk's order (names whose order differs from their paths'
// order, directories left out or unreadable, renames, files lost and added), and nothing told where
// the records turn out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/bounded.h"
#include "compare/output.h"
#include "compare/reader.h"
#include "compare/tests/bounded_listing.h"
#include "compare/tests/fragments.h"
#include "compare/tests/in_step_listing.h"
#include "compare/tree_order.h"
#include "host/temp_file.h"
#include "text/names.h"
#include "text/report_words.h"

namespace {

// Whole names are compared before what follows a slash, so "b/z" comes before "b-c". Plain byte
// order would reverse the two, because '-' sorts below '/'. "B" and "b" are distinct keys with a
// fixed order, so neither may compare equal to the other.
TEST(TreeOrder, NameByNameAndANameBeforeWhatLiesBelowIt) {
  // In order, each before the next.
  const char* const keys[] = {"", "a", "B", "b", "b/z", "b-c", "b-c/a", "b.txt", "b0", "c/d/e", "c/d/e/f", "c/D!"};
  // Stopping one short of the end keeps keys[i + 1] inside the array. Each neighbouring pair is
  // tried both ways round, so a comparison that isn't antisymmetric fails too.
  for (std::size_t i = 0; i + 1 < std::size(keys); ++i) {
    EXPECT_LT(compare_tree_order(keys[i], keys[i + 1]), 0) << keys[i] << " / " << keys[i + 1];
    EXPECT_GT(compare_tree_order(keys[i + 1], keys[i]), 0) << keys[i + 1] << " / " << keys[i];
    EXPECT_EQ(compare_tree_order(keys[i], keys[i]), 0);
  }
}

struct Random {
  std::mt19937 engine;
  // n must not be zero. The standard fixes the numbers mt19937 yields for a seed but not those of
  // its distributions, so the plain remainder gives the same trees with every library.
  unsigned below(unsigned n) { return static_cast<unsigned>(engine() % n); }
};

// A tree as a walk reports it: a directory's files, then its subdirectories, each in name order.
struct Node {
  std::string name;
  enum Kind { file, directory, link, unreadable } kind = file;
  // report_of derives a file's size and both checksums from this one number, so two files with
  // equal contents look the same apart from their paths.
  unsigned contents = 0;
  std::vector<Node> children;
};

// Names whose order differs from the order of paths through them ('-' and '.' before '/').
const char* const NAMES[] = {"b", "B", "b-c", "b.txt", "b0", "a", "a b", "z"};

// Makes at most five children per directory, fewer when a name is drawn twice. Names are compared
// exactly, so "b" and "B" can stand side by side.
void grow(Random& random, Node& directory, int depth) {
  for (unsigned k = random.below(6); k-- > 0;) {
    Node child;
    child.name = NAMES[random.below(std::size(NAMES))];
    if (std::any_of(directory.children.begin(), directory.children.end(),
                    [&](const Node& n) { return n.name == child.name; }))
      continue;
    // From depth 3 on every child is a file, which ends the recursion. Above that, of ten draws 0
    // to 5 give a file, 6 and 7 a directory, 8 a link and 9 an unreadable directory.
    const unsigned kind = depth < 3 ? random.below(10) : 0;
    child.kind = kind < 6 ? Node::file : kind < 8 ? Node::directory : kind < 9 ? Node::link : Node::unreadable;
    // The range 1 to 40 is small on purpose of the draw: files with different names often share
    // contents, so a lost file may have several equal candidates elsewhere.
    child.contents = 1 + random.below(40);
    if (child.kind == Node::directory) grow(random, child, depth + 1);
    directory.children.push_back(std::move(child));
  }
}

// Changes a few files, loses one, adds one, renames one, leaves a directory out.
void damage(Random& random, Node& directory) {
  for (Node& child : directory.children) {
    if (child.kind == Node::directory) {
      // The children stay in the node, but report_of prints just the one notice for a link, so
      // everything below it disappears from the copy's report.
      if (random.below(12) == 0)
        child.kind = Node::link;
      else
        damage(random, child);
    } else if (child.kind == Node::file && random.below(8) == 0) {
      // Original contents are 1 to 40, so the changed value lies in 101 to 140 and can't equal
      // that of an untouched file.
      child.contents += 100;
    } else if (child.kind == Node::file && random.below(10) == 0) {
      // No entry of NAMES ends in "~", so the new name can't clash with a sibling. The contents
      // stay as they were, which lets the file be recognised under its new name.
      child.name += "~";
    }
  }
  // The emptiness check must come first, as below(0) would divide by zero. The child erased can be
  // of any kind, including a whole directory.
  if (!directory.children.empty() && random.below(6) == 0)
    directory.children.erase(directory.children.begin() +
                             random.below(static_cast<unsigned>(directory.children.size())));
  // Added after the loop, so the new file isn't itself changed or renamed. Its contents, 500 to
  // 502, lie outside both the original and the changed range.
  if (random.below(6) == 0) directory.children.push_back(Node{"new", Node::file, 500 + random.below(3), {}});
}

// path must end in a slash, since names are appended to it directly. items is carried by reference
// through the recursion and counts file blocks and notices, not directories entered.
void report_of(const Node& directory, const std::string& path, std::string& text, int& items) {
  std::vector<const Node*> children;
  for (const Node& child : directory.children) children.push_back(&child);
  // Pointers are sorted so that the tree stays as it is; children are held in the order they were
  // drawn.
  std::sort(children.begin(), children.end(),
            [](const Node* x, const Node* y) { return name_before(x->name, y->name); });
  for (const Node* child : children)
    if (child->kind == Node::file) {
      text +=
          block(path + child->name, child->contents, static_cast<std::uint16_t>(child->contents), child->contents * 7);
      ++items;
    }
  for (const Node* child : children) {
    if (child->kind == Node::file) continue;
    if (child->kind == Node::directory) {
      // A directory that was read gets no line of its own, so an empty one leaves no trace in the
      // report.
      report_of(*child, path + child->name + "/", text, items);
      continue;
    }
    const std::string_view words =
        child->kind == Node::link ? report_words::LINK_NOT_FOLLOWED : report_words::CANT_READ_DIRECTORY;
    text += "\n" + std::string(words) + path + child->name + (child->kind == Node::link ? "" : "/") + "\n\n";
    ++items;
  }
}

// dir serves both as the echoed command words and as the prefix of every path, so it needs its
// closing slash.
std::string tree_report(const Node& root, const std::string& dir) {
  std::string text = run_head("\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n", dir);
  int items = 0;
  report_of(root, dir, text, items);
  return text + "\nEnd of the report... " + std::to_string(items) + " items\n\n";
}

TEST(InStep, RandomTreesPairAsTheBoundedComparisonPairsThem) {
  Random random{std::mt19937(35)};
  std::string seen;
  for (int round = 0; round < 300; ++round) {
    Node original;
    grow(random, original, 0);
    Node copy = original;
    damage(random, copy);
    // The prefixes differ, so entries can match only by their paths below each side's root.
    const std::string text_a = tree_report(original, "/data/tree/"), text_b = tree_report(copy, "/mnt/copy/");
    // A whole directory is one line, as fensum-compare lists it.
    CompareOptions options{.directories = true};
    options.ignore_stamps = round % 4 == 0;
    // The listing must not depend on the bound, so a tiny one and a large one are both held to the
    // same expectation.
    for (const std::size_t bound : {std::size_t{64}, std::size_t{1} << 20}) {
      const BoundedListing expected = bounded_listing(text_a, text_b, options, std::nullopt, std::nullopt, bound);
      ASSERT_NE(expected.status, 2) << text_a << text_b;
      const InStepListing got = in_step_listing(text_a, text_b, options, bound);
      ASSERT_FALSE(got.out_of_order) << "round " << round << "\n" << text_a << text_b;
      ASSERT_EQ(got.out, expected.out) << "round " << round << ", bound " << bound << "\nA:\n"
                                       << text_a << "\nB:\n"
                                       << text_b;
    }
    // Each kind is recorded once, at its first sighting, and the listing is not made again for
    // kinds already seen.
    for (const char* kind : {"renamed", "left out", "only in A", "only in B", "contents differ"})
      if (seen.find(kind) == std::string::npos &&
          bounded_listing(text_a, text_b, {}, std::nullopt, std::nullopt, 1 << 20).out.find(std::string(": ") + kind) !=
              std::string::npos)
        seen += std::string(kind) + ";";
  }
  // The order of first sightings may vary, so lengths are compared: 53 characters are reached only
  // when all five kinds have occurred. Without this the rounds could pass on trees that exercise
  // little.
  EXPECT_EQ(seen.size(), std::string("renamed;left out;only in A;only in B;contents differ;").size()) << seen;
}

// A checker's answer over one directory: its files in name order, their root the directory of the
// first; beside another such answer or a fensum-tree report of a tree.
TEST(InStep, ACheckersAnswerOverOneDirectoryPairsAsTheBoundedComparisonPairsIt) {
  Random random{std::mt19937(36)};
  const char* const names[] = {"a", "A", "b", "b-c", "b.txt", "B0", "z", "Z z"};
  const auto answer = [&](const std::string& directory, bool damaged) {
    std::vector<std::string> chosen;
    for (const char* name : names)
      if (random.below(3) != 0) chosen.emplace_back(name);
    // The names array is not relied on to be in order; pairing records as they come needs the
    // order name_before gives.
    std::sort(chosen.begin(), chosen.end(), name_before);
    std::string text = run_head();
    for (const std::string& name : chosen) {
      // Contents are the name's length, so "a", "A", "b" and "z" all carry the same size and
      // checksums. The damaged value 99 is no name's length.
      const unsigned contents = damaged && random.below(5) == 0 ? 99 : static_cast<unsigned>(name.size());
      text += block(directory + name, contents, static_cast<std::uint16_t>(contents), contents * 3);
    }
    return text;
  };
  const CompareOptions whole{.directories = true};
  for (int round = 0; round < 200; ++round) {
    const std::string a = answer("/data/d/", false);
    // Every third round sets the answer beside a report of an empty tree with 0 items. The default
    // node's kind is file, but report_of looks only at the root's children.
    const std::string b = round % 3 == 0 ? tree_report(Node{}, "/t/") : answer("/copy/", true);
    for (const std::size_t bound : {std::size_t{64}, std::size_t{1} << 20}) {
      const BoundedListing expected = bounded_listing(a, b, whole, std::nullopt, std::nullopt, bound);
      const InStepListing got = in_step_listing(a, b, whole, bound);
      ASSERT_FALSE(got.out_of_order) << a << b;
      ASSERT_EQ(got.out, expected.out) << "round " << round << "\nA:\n" << a << "\nB:\n" << b;
    }
  }
}

// Sides that are not one run over one place, or whose files leave the root of the first.
TEST(InStep, OtherSidesAreNotPairedAsTheyCome) {
  // This side is an ordinary one-file tree, so a refusal below comes from the other side.
  const std::string tree = tree_report(Node{"", Node::directory, 0, {Node{"f", Node::file, 1, {}}}}, "/t/");
  const std::string two_runs = run_head() + block("/d/a", 1, 1, 1) + run_head() + block("/d/b", 2, 2, 2);
  // The first file sets the root to /d/sub/, and /d/b then lies outside it.
  const std::string outside = run_head() + block("/d/sub/a", 1, 1, 1) + block("/d/b", 2, 2, 2);
  const std::string two_answers = run_head(FENSUM_BANNER, "/d/*  /d/b*") + block("/d/a", 1, 1, 1) +
                                  block("/d/b", 2, 2, 2) + "\n" + block("/d/b", 2, 2, 2);
  const std::string fensumd = run_head(FENSUMD_BANNER) + block("E:\\D\\A", 1, 1, 1);
  for (const std::string* text : {&two_runs, &outside, &two_answers, &fensumd}) {
    Report report;
    // Each text must still read as a report, so that the refusal is known to come from the pairing
    // and not from the reading.
    ASSERT_FALSE(read_report_text(*text, report)) << *text;
    const InStepListing got = in_step_listing(*text, tree, {}, 64);
    EXPECT_TRUE(got.out_of_order) << *text;
    EXPECT_FALSE(got.told) << *text;
  }
}

TEST(InStep, RecordsOutOfOrderAreToldNothing) {
  const std::string head = run_head("\nFENSUM-TREE - Cyclic Redundancy Checker     Version 2.1,tree\n", "/t/");
  const std::string in_order = head + block("/t/a", 1, 1, 1) + block("/t/b", 2, 2, 2) + block("/t/c", 3, 3, 3) +
                               "\nEnd of the report... 3 items\n\n";
  // A directory's files after its subdirectory's, as no walk hands them out.
  const std::string late_file =
      head + block("/t/d/x", 1, 1, 1) + block("/t/c", 3, 3, 3) + "\nEnd of the report... 2 items\n\n";
  const std::string swapped = head + block("/t/c", 3, 3, 3) + block("/t/b", 2, 2, 2) + block("/t/a", 1, 1, 1) +
                              "\nEnd of the report... 3 items\n\n";
  for (const std::string* text : {&late_file, &swapped}) {
    const InStepListing got = in_step_listing(in_order, *text, {}, 64);
    EXPECT_TRUE(got.out_of_order) << *text;
    EXPECT_FALSE(got.told) << *text;
    // in_step_listing leaves out the summary when records are out of order, so empty text here
    // shows that no difference was handed out before the disorder was found.
    EXPECT_EQ(got.out, "") << *text;
  }
}

}  // namespace
