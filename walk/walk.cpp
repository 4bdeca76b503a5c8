#include "walk/walk.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "driver/directory_prefix.h"
#include "driver/report_block.h"
#include "engine/file_pass.h"
#include "engine/hand_out.h"
#include "host/capacity.h"
#include "host/current_directory.h"
#include "host/file.h"
#include "host/tree.h"
#include "text/names.h"
#include "text/report_words.h"
#include "text/shown.h"
#include "walk/list_ahead.h"

namespace {

// The most directories open at once where descriptors are plenty: as many as results may wait to be
// printed (each may hold its directory's listing), and a deep walk.
constexpr std::size_t MOST_OPEN = 512;
// The fewest: the directory listed, its parent and one result's. With no more than these, each
// file is read here and now, not on a worker: the results waiting for workers would hold
// directories open, and the walk would wait for them at every directory it enters.
constexpr std::size_t LEAST_OPEN = 3;
// Directories listed ahead of the walk, and the threads that list them: a few threads keep up with
// a walk that hands out the files of each directory to every processor's worker.
constexpr std::size_t LISTING_WINDOW = 32;
constexpr std::size_t LEAST_WINDOW = 8;
constexpr std::size_t LISTING_THREADS = 3;

// A pass's result as the record of kind it carries: its path as it is, and a file's fields; or what
// the visitor prepared of it.
PassResult record_result(const TreeWalk& walk, RecordKind kind, std::string_view path, int status,
                         const std::optional<BlockFields>& fields = std::nullopt) {
  PassResult result{std::string(path), status};
  result.kind = static_cast<std::uint8_t>(kind);
  result.block = fields;
  if (walk.visitor.prepare) {
    std::string prepared;
    walk.visitor.prepare(WalkRecord{kind, result.text, fields.value_or(BlockFields{}), status}, prepared);
    result.text = std::move(prepared);
  }
  return result;
}

// An entry of a directory's listing, opened with writers denied: other checks of the tree read
// beside it. Its record is made on the thread that runs its pass.
struct ListedFile {
  using Error = host::Error;
  static constexpr FileErrors<Error> ERRORS{Error::too_many_open_files, Error::sharing_violation, Error::read_fault};

  const host::Listing& listing;
  const host::Entry& entry;
  const TreeWalk& walk;
  host::File file{};
  RecordKind failed = RecordKind::file;  // the kind of its failure's record, once it has one

  Error open() { return host::open_entry(listing, entry, host::Share::deny_write, file); }
  host::File& host_file() { return file; }
  bool status(StampFields& stamp, bool /*written: the query is made after it*/) {
    host::Status status;
    if (host::file_status(file, status) != Error::none) return false;
    stamp = StampFields{status.stamp.date, status.stamp.time, status.size};
    return true;
  }
  bool read(std::span<std::uint8_t> buffer, std::size_t& count) {
    return host::read_full(file, buffer, count) == Error::none;
  }
  void close() { file.reset(); }
  std::string failure(std::string_view words, Error /*error*/, const std::string& path) {
    failed = words == report_words::CANT_OPEN ? RecordKind::cant_open : RecordKind::cant_read;
    return record_result(walk, failed, path, 2).text;
  }
  void report(PassResult& result, const std::string& full_path, const BlockFields& block) const {
    if (walk.visitor.file_done) walk.visitor.file_done(block.byte_count);
    result = record_result(walk, RecordKind::file, full_path, result.status, block);
  }
};

// A directory being walked: its listing, whose directory stays open while its subdirectories are
// walked, unless descriptors run short; it is then opened again from its parent, and must be the
// same directory.
struct Frame {
  std::shared_ptr<ListedDirectory> listed;
  std::shared_ptr<host::TreeListing> listing;  // listed's
  std::shared_ptr<const Ancestry> ancestry;    // its own, for the directories listed ahead below it
  host::Identity identity;
  std::size_t length = 0;  // of its path in the walker's, ending in a separator
  std::string name;        // its name in its parent; the DIR's own is not needed
  bool open = true;
  std::size_t next = 0;  // the entry after the last subdirectory walked
};

struct Walker {
  TreeWalk& walk;
  std::string_view dir;       // as typed
  bool lead = false;          // the next record is the first of a DIR after the first
  std::uint64_t device = 0;   // the DIR's file system
  std::vector<Frame> frames;  // the DIR first, the directory being walked last
  std::string path;           // the path of the last frame's directory, ending in a separator
  std::set<std::pair<std::uint64_t, std::uint64_t>> on_path;  // the frames' devices and inodes
  std::size_t budget = 0;                                     // directories that may be open at once
  std::size_t open_frames = 0;                                // frames whose directory is open
  std::size_t first_open = 0;                                 // the frames before it are closed
  WalkRules rules{};
  // The directories listed ahead, once workers read; none again for the DIR once the descriptors
  // they would take run short, or the observer of the passes keeps the walk's calls in turn.
  ListingAheadPtr listing_ahead{};
  bool no_listing_ahead = false;
};

// The listings that passes not yet visited hold, each with its directory open: those of frames
// among them too.
std::size_t held_by_results(const Walker& w) { return w.walk.held.size(); }

// The walk lists every directory itself from here on.
void stop_listing_ahead(Walker& w) {
  w.listing_ahead.reset();
  w.no_listing_ahead = true;
}

// Whether the open frames, and more, fit in the walk's descriptors beside two more (a directory
// listed, and the descriptor its listing reads through) and those listing ahead holds.
bool fits(const Walker& w, std::size_t more) {
  const std::size_t ahead = w.listing_ahead ? descriptors_ahead(*w.listing_ahead) : 0;
  return w.open_frames + more + ahead + 2 <= w.budget;
}

// Hands the visitor the record that a pass's result carries.
bool visit(Walker& w, const PassResult& result) {
  TreeWalk& walk = w.walk;
  if (walk.stopped) return false;
  ++walk.visited;
  ++walk.items;
  while (!walk.held.empty() && walk.held.front().last <= walk.visited) walk.held.pop_front();
  if (result.status != 0) walk.status = result.status;
  const bool prepared = static_cast<bool>(walk.visitor.prepare);
  const WalkRecord record{static_cast<RecordKind>(result.kind), prepared ? std::string_view() : result.text,
                          result.block.value_or(BlockFields{}), result.status,
                          std::exchange(w.lead, false),         prepared ? result.text : std::string_view()};
  if (walk.visitor.visit(record) == WalkVerdict::stop) {
    walk.stopped = true;
    return false;
  }
  return true;
}

// Runs pass for the next item of the report, a file of size bytes as listed (0 where the listing
// gives no size): here and now, or on a worker with its result printed in its turn.
void hand_out(Walker& w, FilePass pass, std::uint64_t size = 0) {
  TreeWalk& walk = w.walk;
  ++walk.handed;
  ::hand_out(Passes{walk.buffer, w.budget > LEAST_OPEN ? walk.ahead : nullptr}, std::move(pass), w.path.size(), size,
             [&w](PassResult& result) { return visit(w, result); });
}

// A record of the walk's own, in its turn among the files' records.
void hand_out_record(Walker& w, RecordKind kind, std::string path, int status) {
  hand_out(w, [&walk = std::as_const(w.walk), kind, path = std::move(path), status](Reader&) {
    return record_result(walk, kind, path, status);
  });
}

// Prints every result still due: no listing is held by one any longer.
void drain(Walker& w) {
  TreeWalk& walk = w.walk;
  ::drain(Passes{walk.buffer, walk.ahead}, [&w](PassResult& result) { return visit(w, result); });
}

// Before a call of the walk's own that a test build counts in the order of reading one file at a
// time (a directory's open or listing): there the call waits for every pass handed out to end, and a
// pass to run again alone ends only when the walk prints it, so it is printed first.
void before_own_call(Walker& w) {
  if (w.walk.ahead != nullptr && keeps_passes_in_turn(*w.walk.ahead)) drain(w);
}

// Makes room for two more open directories (one listed, and the descriptor its listing reads
// through), or more than that when forced: the results due are printed, then the directories
// nearest the DIR are closed, all but frame keep and those below it.
void make_room(Walker& w, std::size_t keep, bool forced) {
  if (!forced && fits(w, held_by_results(w))) return;
  drain(w);
  std::size_t k = w.first_open;
  for (; k < keep && (forced || w.open_frames + 2 > w.budget); ++k) {
    Frame& frame = w.frames[k];
    if (!frame.open) continue;
    stop_listing_ahead(w);  // the directories it lists are opened through those closed here
    frame.listing->listing.directory = host::Directory{};
    frame.open = false;
    --w.open_frames;
    forced = false;
  }
  w.first_open = k;
}

// Opens name below frame parent, making room first, and once more after room was made by force
// when descriptors ran out all the same.
host::Error open_below(Walker& w, std::size_t parent, std::string_view name, host::Directory& out) {
  make_room(w, parent, false);
  before_own_call(w);
  const bool through_link = w.walk.options.follow;
  host::Error error = host::open_subdirectory(w.frames[parent].listing->listing.directory, name, through_link, out);
  if (error == host::Error::too_many_open_files) {
    make_room(w, parent, true);
    error = host::open_subdirectory(w.frames[parent].listing->listing.directory, name, through_link, out);
  }
  return error;
}

bool same_directory(const host::Identity& a, const host::Identity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Opens frame k's directory again where it was closed, with the closed ones before it: the DIR by
// its path, any other below its parent; each must still be the directory it was.
bool reopen(Walker& w, std::size_t k) {
  if (w.frames[k].open) return true;
  std::size_t m = k;
  while (m > 0 && !w.frames[m - 1].open) --m;
  for (; m <= k; ++m) {
    host::Directory directory;
    host::Identity identity;
    if (m == 0) {
      make_room(w, 0, false);
      before_own_call(w);
      if (host::open_tree_root(w.dir, directory) != host::Error::none) return false;
    } else if (open_below(w, m - 1, w.frames[m].name, directory) != host::Error::none) {
      return false;
    }
    if (host::directory_identity(directory, identity) != host::Error::none ||
        !same_directory(identity, w.frames[m].identity))
      return false;
    w.frames[m].listing->listing.directory = std::move(directory);
    w.frames[m].open = true;
    ++w.open_frames;
    w.first_open = std::min(w.first_open, m);
  }
  return true;
}

// Opens the closed parent of the open frame at depth again through the frame's "..": one step,
// where opening it again from the DIR would take as many as it is deep. It stays closed where ".."
// is not that directory (a link was followed to the frame), and reopen then opens it.
void reopen_parent(Walker& w, std::size_t depth) {
  Frame& parent = w.frames[depth - 1];
  host::Directory directory;
  host::Identity identity;
  if (open_below(w, depth, "..", directory) != host::Error::none ||
      host::directory_identity(directory, identity) != host::Error::none || !same_directory(identity, parent.identity))
    return;
  parent.listing->listing.directory = std::move(directory);
  parent.open = true;
  ++w.open_frames;
  w.first_open = std::min(w.first_open, depth - 1);
}

}  // namespace

std::string_view failure_words(host::Error error) {
  switch (error) {
    case host::Error::not_found:
    case host::Error::path_not_found: return "not found";
    case host::Error::name_too_long: return "name too long";
    case host::Error::link_loop: return "too many levels of links";
    case host::Error::too_many_open_files: return "too many open files";
    case host::Error::access_denied: return "permission denied";
    case host::Error::sharing_violation: return "locked by another process";
    case host::Error::no_memory: return "out of memory";
    case host::Error::read_fault: return "device error";
    default: return "could not be read";
  }
}

namespace {

void dir_failed(Walker& w, host::Error error) {
  if (w.walk.dir_failed) w.walk.dir_failed(shown(w.dir) + ": " + std::string(failure_words(error)));
}

// A directory below a DIR that could not be read for want of descriptors or memory: the run's
// failure, not the tree's.
void ran_short(Walker& w, std::string_view path, host::Error error) {
  if ((error == host::Error::too_many_open_files || error == host::Error::no_memory) && w.walk.ran_short)
    w.walk.ran_short(shown(path) + ": " + std::string(failure_words(error)));
}

// Whether the entry name of the directory being walked is left out; counted when it is.
bool left_out(Walker& w, std::string_view name, bool directory) {
  if (!left_out_of_walk(w.rules, w.path, name, directory)) return false;
  ++w.walk.excluded;
  return true;
}

// Lists the subdirectories the walk comes to next ahead of it, from here on: once workers read the
// files, where the observer of the passes leaves the walk's calls on directories in any order, the
// address space is not limited (the workers take what is left of it) and the descriptors leave room
// for a window of them, every open frame being open.
void begin_listing_ahead(Walker& w) {
  ReadAhead* const ahead = w.walk.ahead;
  if (w.listing_ahead || w.no_listing_ahead || ahead == nullptr || !workers_reading(*ahead)) return;
  if (keeps_directories_in_turn(*ahead) || w.open_frames != w.frames.size() ||
      host::spare_address_space() != SIZE_MAX) {
    w.no_listing_ahead = true;
    return;
  }
  const std::size_t used = w.open_frames + held_by_results(w) + 2 + LISTING_THREADS + 1;
  const std::size_t window = used < w.budget ? std::min(LISTING_WINDOW, (w.budget - used) / 2) : 0;
  if (window < LEAST_WINDOW) return;
  w.listing_ahead = start_listing_ahead(w.rules, LISTING_THREADS, window);
  if (!w.listing_ahead) {
    w.no_listing_ahead = true;
    return;
  }
  // What the walk comes to next: the subdirectories of the frame just entered, then those left of
  // each frame above it.
  for (const Frame& frame : w.frames) list_first(*w.listing_ahead, frame.listed, frame.next, frame.ancestry);
}

// Makes listed, whose path is the walker's, the frame whose subdirectories are walked next, and
// hands out the passes of its files.
void push_listed(Walker& w, std::shared_ptr<ListedDirectory> listed, const host::Identity& identity, std::string name,
                 std::shared_ptr<const Ancestry> ancestry) {
  host::TreeListing& tree = listed->tree;
  w.frames.push_back(Frame{listed, std::shared_ptr<host::TreeListing>(listed, &tree), std::move(ancestry), identity,
                           w.path.size(), std::move(name), true});
  w.on_path.emplace(identity.device, identity.inode);
  ++w.open_frames;
  TreeWalk& walk = w.walk;
  const ListedDirectory* const files = listed.get();
  for (std::size_t i = 0; i < tree.listing.entries.size() && !walk.stopped; ++i) {
    if (tree.kinds[i] != host::EntryKind::regular || left_out(w, tree.listing.entries[i].name, false)) continue;
    // The listing is held for the pass, which is handed out as no more than a pointer and a
    // number, kept in the pass itself, not in memory of its own.
    if (walk.held.empty() || walk.held.back().listing != listed) walk.held.push_back(HeldListing{listed});
    walk.held.back().last = walk.handed + 1;
    const auto entry_number = static_cast<std::uint32_t>(i);
    hand_out(
        w,
        [files, entry_number](Reader& reader) {
          const host::Entry& entry = files->tree.listing.entries[entry_number];
          ListedFile file{files->tree.listing, entry, *files->walk};
          PassResult result = file_pass(reader, file, files->path + entry.name);
          if (file.failed != RecordKind::file) result.kind = static_cast<std::uint8_t>(file.failed);
          return result;
        },
        tree.listing.entries[i].listed.size);
  }
  begin_listing_ahead(w);
}

// Lists a directory, hands out the passes of its files, and makes it the frame whose
// subdirectories are walked next. Its path is the walker's.
void enter(Walker& w, host::Directory directory, const host::Identity& identity, std::string name) {
  auto listed = std::make_shared<ListedDirectory>();
  listed->walk = &w.walk;
  host::TreeListing& tree = listed->tree;
  before_own_call(w);
  host::Error error = host::list_tree_directory(directory, tree);
  if (error == host::Error::too_many_open_files) {
    make_room(w, w.frames.size(), true);
    error = host::list_tree_directory(directory, tree);
  }
  if (error != host::Error::none) {
    if (w.frames.empty())
      dir_failed(w, error);
    else
      ran_short(w, w.path, error);
    return hand_out_record(w, RecordKind::cant_read_directory, w.path, 2);
  }
  listed->path = w.path;
  auto ancestry = std::make_shared<const Ancestry>(
      Ancestry{identity.device, identity.inode, w.frames.empty() ? nullptr : w.frames.back().ancestry});
  push_listed(w, std::move(listed), identity, std::move(name), std::move(ancestry));
}

// Whether a subdirectory whose open (and query of its identity) gave error, or identity, is passed
// by: its record is handed out. path: its path; below: the same, ending in a separator.
bool passed_by(Walker& w, host::Error error, const host::Identity& identity, const std::string& path,
               std::string& below) {
  if (error != host::Error::none) {
    ran_short(w, below, error);
    hand_out_record(w, RecordKind::cant_read_directory, std::move(below), 2);
  } else if (w.walk.options.one_file_system && identity.device != w.device) {
    hand_out_record(w, RecordKind::other_file_system, std::move(below), 0);
  } else if (w.on_path.contains({identity.device, identity.inode})) {
    hand_out_record(w, RecordKind::loop_not_followed, path, 2);
  } else {
    return false;
  }
  return true;
}

// Walks subdirectory i of the frame at depth as it was listed ahead; false where the walk lists it
// itself: it was not, or the descriptors left are few.
bool walk_listed_ahead(Walker& w, std::size_t depth, std::size_t i, const std::string& path, std::string& below) {
  if (!fits(w, held_by_results(w))) drain(w);
  ListedAhead got;
  if (!fits(w, 0) || !take_listed(*w.listing_ahead, w.frames[depth].listed.get(), i, got) ||
      got.error == host::Error::too_many_open_files) {
    stop_listing_ahead(w);
    return false;
  }
  if (got.thrown) std::rethrow_exception(got.thrown);
  if (passed_by(w, got.error, got.identity, path, below)) return true;
  if (!got.listed) {
    stop_listing_ahead(w);
    return false;
  }
  std::string name = w.frames[depth].listing->listing.entries[i].name;
  w.path = std::move(below);
  push_listed(w, std::move(got.listed), got.identity, std::move(name), std::move(got.ancestry));
  return true;
}

// Walks the subdirectory i of the frame at depth, or says why not.
void walk_subdirectory(Walker& w, std::size_t depth, std::size_t i) {
  const std::string& name = w.frames[depth].listing->listing.entries[i].name;
  w.path.resize(w.frames[depth].length);
  if (left_out(w, name, true)) return;
  const std::string path = w.path + name;
  if (w.frames[depth].listing->kinds[i] == host::EntryKind::link_to_directory && !w.walk.options.follow)
    return hand_out_record(w, RecordKind::link_not_followed, path, 0);
  std::string below = path + HOST_SYNTAX.separator;
  if (w.listing_ahead && walk_listed_ahead(w, depth, i, path, below)) return;
  host::Directory sub;
  host::Identity identity;
  host::Error error = reopen(w, depth) ? open_below(w, depth, name, sub) : host::Error::path_not_found;
  if (error == host::Error::none) error = host::directory_identity(sub, identity);
  if (passed_by(w, error, identity, path, below)) return;
  w.path = std::move(below);
  enter(w, std::move(sub), identity, std::string(name));
}

// The blocks of the DIR's files, then the walk of each of its subdirectories, in name order, depth
// first: on a stack of frames, as deep as the tree goes.
void walk_dir(Walker& w, host::Directory root, const host::Identity& identity) {
  enter(w, std::move(root), identity, {});
  while (!w.frames.empty() && !w.walk.stopped) {
    const std::size_t depth = w.frames.size() - 1;
    Frame& frame = w.frames.back();
    const std::vector<host::EntryKind>& kinds = frame.listing->kinds;
    std::size_t i = frame.next;
    while (i < kinds.size() && kinds[i] != host::EntryKind::directory && kinds[i] != host::EntryKind::link_to_directory)
      ++i;
    if (i == kinds.size()) {
      if (depth > 0 && frame.open && !w.frames[depth - 1].open) reopen_parent(w, depth);
      if (frame.open) --w.open_frames;
      w.on_path.erase({frame.identity.device, frame.identity.inode});
      w.frames.pop_back();
      continue;
    }
    frame.next = i + 1;
    walk_subdirectory(w, depth, i);
  }
}

}  // namespace

std::string tree_prefix(std::string_view dir) {
  std::string text(dir);
  if (text.empty() || !(is_separator(HOST_SYNTAX, text.back()) || (HOST_SYNTAX.drives && text.back() == ':')))
    text += HOST_SYNTAX.separator;
  unsigned drive = 0;
  const bool has_drive = host::current_drive(drive) == host::Error::none;
  if (HOST_SYNTAX.drives && !has_drive) {
    // No drive to name (a current directory on a network share): the DIR stays as typed.
    return text;
  }
  qualify_directory_with<HOST_SYNTAX>(
      text, [drive] { return drive; },
      [drive]() -> std::optional<std::string> {
        std::string directory;
        if (host::current_directory_of(drive, directory) != host::Error::none) return std::nullopt;
        return directory;
      });
  return text;
}

void walk_trees(TreeWalk& walk, std::span<const std::string> dirs) {
  // A third of the descriptors left for the directories: the workers' files and the output need theirs.
  const std::size_t spare = host::spare_descriptors();
  const std::size_t budget = spare == SIZE_MAX ? MOST_OPEN : std::clamp<std::size_t>(spare / 3, LEAST_OPEN, MOST_OPEN);
  for (std::size_t k = 0; k < dirs.size() && !walk.stopped; ++k) {
    Walker w{walk, dirs[k], k > 0, 0, {}, {}, {}, budget};
    host::Directory root;
    host::Identity identity;
    host::Error opened = host::open_tree_root(dirs[k], root);
    if (opened == host::Error::none) opened = host::directory_identity(root, identity);
    if (opened != host::Error::none) {
      // Only a DIR that is not there is "Not found": one the host could not open for another reason
      // (no descriptor or memory left, no permission) is there, unread.
      walk.status = 2;
      ++walk.items;
      dir_failed(w, opened);
      const bool absent = opened == host::Error::not_found || opened == host::Error::path_not_found;
      const std::string path = absent ? std::string(dirs[k]) : tree_prefix(dirs[k]);
      const WalkRecord record{absent ? RecordKind::not_found : RecordKind::cant_read_directory, path, {}, 2, k > 0};
      walk.stopped = walk.visitor.visit(record) == WalkVerdict::stop;
      continue;
    }
    w.device = identity.device;
    try {
      w.path = tree_prefix(dirs[k]);
      w.rules = WalkRules{&walk, w.device, w.path.size()};
      walk_dir(w, std::move(root), identity);
    } catch (const std::bad_alloc&) {
      drain(w);  // what was handed out before memory ran out is printed before it is said
      throw;
    }
    drain(w);
  }
}
