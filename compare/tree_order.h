// The tree order of keys (paths below a root, '/' between names): name by name in the programs'
// name order, a name before what lies below a directory of that name. A walk hands out a
// directory's files before its subdirectories; holding each open directory's files until the walk
// passes their place puts its records in tree order, in the memory of the widest directory on the
// way down, not of the tree.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Negative, zero or positive, as strcmp; zero only for one key.
int compare_tree_order(std::string_view x, std::string_view y);

// A walk's records on their way into tree order: the directories from the root to the one the walk
// is in, each with its files not yet handed on, in the walk's order.
struct TreeOrdering {
  struct Held {
    std::string name, record;
  };
  struct Level {
    std::string name;
    std::vector<Held> files;
    std::size_t next = 0;  // the first file not yet handed on
  };
  std::vector<Level> levels = std::vector<Level>(1);  // the root's first
};

using RecordOut = std::function<void(std::string_view record)>;

// Takes the next record of a walk, whose key is key: a directory's own record (one the walk did not
// enter, or could not read) where directory, else a file's; hands on to out what now lies before it
// in tree order, and the record itself where it is a directory's.
void order_record(TreeOrdering& ordering, std::string_view key, bool directory, std::string_view record,
                  const RecordOut& out);
// Hands on what is held: the walk has ended.
void end_ordering(TreeOrdering& ordering, const RecordOut& out);
