// The directories due to be listed are kept in the walk's order, depth first: a directory listed
// puts its subdirectories right after itself, before the directories due after it, so that the
// front of the list is always the directory the walk comes to next. The threads take the first
// directories not yet taken, at most a window of them listed and not yet taken by the walk; the walk
// lists the front one itself where no thread has taken it. Each sleeps on a condition variable while
// it waits.
#include "walk/list_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "driver/directory_prefix.h"
#include "host/thread.h"
#include "text/exclude.h"
#include "walk/walk.h"

namespace {

// A lister's stack: a listing's vectors lie on the heap; its deepest calls are the host's.
constexpr std::size_t THREAD_STACK = 256u << 10;

// A directory due to be listed: entry of parent.
struct Due {
  enum class State : std::uint8_t { waiting, listing, listed };
  std::shared_ptr<ListedDirectory> parent;
  std::shared_ptr<const Ancestry> ancestry;  // the parent's
  std::size_t entry = 0;
  State state = State::waiting;
  ListedAhead result{};
};

}  // namespace

struct ListingAhead {
  WalkRules rules;
  std::size_t window = 0;
  std::mutex mutex;               // for what follows
  std::condition_variable work;   // to the threads: a directory to list, or the end
  std::condition_variable ready;  // to the walk: the directory it waits for is listed
  std::list<Due> due;             // in the order the walk comes to them
  std::size_t held = 0;           // those being listed or listed: each holds its descriptor
  std::size_t idle = 0;           // threads asleep
  bool walk_waits = false;        // for the front one
  bool ending = false;
  std::vector<host::Thread> threads;
};

bool in_ancestry(const Ancestry* ancestry, const host::Identity& identity) {
  for (; ancestry != nullptr; ancestry = ancestry->up.get())
    if (ancestry->device == identity.device && ancestry->inode == identity.inode) return true;
  return false;
}

bool left_out_of_walk(const WalkRules& rules, std::string_view path, std::string_view name, bool directory) {
  const Excludes* excludes = rules.walk->excludes;
  if (excludes == nullptr || excludes->patterns.empty()) return false;
  std::string parent(path.substr(rules.root_length));
  if constexpr (HOST_SYNTAX.separator != '/')
    for (char& c : parent)
      if (c == HOST_SYNTAX.separator) c = '/';
  return excluded_entry(*excludes, parent, name, directory, HOST_SYNTAX.drives);
}

bool opened_by_walk(const WalkRules& rules, const ListedDirectory& listed, std::size_t i) {
  const host::EntryKind kind = listed.tree.kinds[i];
  if (kind != host::EntryKind::directory && !(kind == host::EntryKind::link_to_directory && rules.walk->options.follow))
    return false;
  return !left_out_of_walk(rules, listed.path, listed.tree.listing.entries[i].name, true);
}

namespace {

// The subdirectories the walk opens of listed, from entry from on, due in their order.
std::list<Due> subdirectories(const WalkRules& rules, const std::shared_ptr<ListedDirectory>& listed, std::size_t from,
                              const std::shared_ptr<const Ancestry>& ancestry) {
  std::list<Due> below;
  for (std::size_t i = from; i < listed->tree.kinds.size(); ++i)
    if (opened_by_walk(rules, *listed, i)) below.push_back(Due{listed, ancestry, i});
  return below;
}

// Opens and lists due's directory as the walk does, and gives its subdirectories: one on another
// file system (where the walk keeps to one) or that it lies below is opened, not listed.
std::list<Due> list_due(const WalkRules& rules, Due& due) {
  ListedAhead& out = due.result;
  const ListedDirectory& parent = *due.parent;
  const std::string& name = parent.tree.listing.entries[due.entry].name;
  const TreeOptions& options = rules.walk->options;
  try {
    host::Directory directory;
    out.error = host::open_subdirectory(parent.tree.listing.directory, name, options.follow, directory);
    if (out.error == host::Error::none) out.error = host::directory_identity(directory, out.identity);
    if (out.error != host::Error::none || (options.one_file_system && out.identity.device != rules.device) ||
        in_ancestry(due.ancestry.get(), out.identity))
      return {};
    auto listed = std::make_shared<ListedDirectory>();
    listed->walk = rules.walk;
    out.error = host::list_tree_directory(directory, listed->tree);
    if (out.error != host::Error::none) return {};
    listed->path = parent.path + name + HOST_SYNTAX.separator;
    auto ancestry = std::make_shared<const Ancestry>(Ancestry{out.identity.device, out.identity.inode, due.ancestry});
    std::list<Due> below = subdirectories(rules, listed, 0, ancestry);
    out.listed = std::move(listed);
    out.ancestry = std::move(ancestry);
    return below;
  } catch (...) {
    out = ListedAhead{};
    out.thrown = std::current_exception();
    return {};
  }
}

std::list<Due>::iterator first_waiting(ListingAhead& a) {
  return std::find_if(a.due.begin(), a.due.end(), [](const Due& due) { return due.state == Due::State::waiting; });
}

bool work_to_take(ListingAhead& a) { return a.held < a.window && first_waiting(a) != a.due.end(); }

// Wakes a thread asleep where there is a directory for it to list. Called with the lock held.
void wake_for_work(ListingAhead& a) {
  if (a.idle > 0 && work_to_take(a)) a.work.notify_one();
}

// Lists due, with lock held before and after, and puts its subdirectories right after it.
void list_here(ListingAhead& a, std::unique_lock<std::mutex>& lock, std::list<Due>::iterator due) {
  due->state = Due::State::listing;
  ++a.held;
  wake_for_work(a);  // the thread woken takes the next one meanwhile
  lock.unlock();
  std::list<Due> below = list_due(a.rules, *due);
  lock.lock();
  due->state = Due::State::listed;
  a.due.splice(std::next(due), below);
  if (a.walk_waits && due == a.due.begin()) a.ready.notify_one();
  wake_for_work(a);
}

void list_ahead(ListingAhead& a) {
  std::unique_lock lock(a.mutex);
  for (;;) {
    ++a.idle;
    a.work.wait(lock, [&a] { return a.ending || work_to_take(a); });
    --a.idle;
    if (a.ending) return;
    list_here(a, lock, first_waiting(a));
  }
}

}  // namespace

void ListingAheadEnd::operator()(ListingAhead* ahead) const {
  const std::unique_ptr<ListingAhead> owned(ahead);
  {
    const std::lock_guard lock(ahead->mutex);
    ahead->ending = true;
  }
  ahead->work.notify_all();
  ahead->threads.clear();  // joins them
}

ListingAheadPtr start_listing_ahead(const WalkRules& rules, std::size_t threads, std::size_t window) {
  ListingAheadPtr ahead(std::make_unique<ListingAhead>().release());
  ahead->rules = rules;
  ahead->window = window;
  ahead->threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    host::Thread thread = host::start_thread(THREAD_STACK, [a = ahead.get()] { list_ahead(*a); });
    if (!thread) break;
    ahead->threads.push_back(std::move(thread));
  }
  if (ahead->threads.empty()) return nullptr;
  return ahead;
}

std::size_t descriptors_ahead(const ListingAhead& ahead) { return ahead.window + ahead.threads.size() + 1; }

void list_first(ListingAhead& a, const std::shared_ptr<ListedDirectory>& listed, std::size_t from,
                const std::shared_ptr<const Ancestry>& ancestry) {
  std::list<Due> below = subdirectories(a.rules, listed, from, ancestry);
  const std::lock_guard lock(a.mutex);
  a.due.splice(a.due.begin(), below);
  wake_for_work(a);
}

bool take_listed(ListingAhead& a, const ListedDirectory* parent, std::size_t i, ListedAhead& out) {
  std::unique_lock lock(a.mutex);
  if (a.due.empty() || a.due.front().parent.get() != parent || a.due.front().entry != i) return false;
  const auto front = a.due.begin();
  if (front->state == Due::State::waiting) {
    list_here(a, lock, front);
  } else if (front->state == Due::State::listing) {
    a.walk_waits = true;
    a.ready.wait(lock, [front] { return front->state == Due::State::listed; });
    a.walk_waits = false;
  }
  out = std::move(front->result);
  a.due.pop_front();
  --a.held;
  // The threads are woken once half the window is free, not for each directory taken: a wake is a
  // system call.
  if (a.held <= a.window / 2) wake_for_work(a);
  return true;
}
