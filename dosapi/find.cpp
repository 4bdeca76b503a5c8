// Find first and find next over the host's directory listing. The 21 bytes of search state hold
// the search's slot in a table kept here, the slot's generation, and the next match to hand out:
// the directory is read once, by find first, and a record whose search has ended finds nothing.
#include <algorithm>
#include <vector>

#include "dosapi/directory.h"
#include "dosapi/dos.h"
#include "dosapi/errors.h"
#include "dosapi/short_names.h"
#include "host/directory.h"
#include "host/stamp.h"

namespace dos {

namespace {

struct Match {
  std::string host_name;
  std::string short_name;
};

struct Search {
  std::uint32_t generation = 0;  // 0: the slot is free
  host::UniqueFd directory;
  std::vector<Match> matches;
};
std::vector<Search> searches;
std::uint32_t last_generation = 0;

// Search state: slot + 1 at byte 0, generation at 4, next match at 8, all 32 bits.
constexpr std::size_t STATE_SLOT = FIND_STATE, STATE_GENERATION = FIND_STATE + 4, STATE_NEXT = FIND_STATE + 8;

void put16(FindRecord& record, std::size_t at, std::uint16_t value) {
  record.bytes[at] = static_cast<std::uint8_t>(value);
  record.bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(FindRecord& record, std::size_t at, std::uint32_t value) {
  put16(record, at, static_cast<std::uint16_t>(value));
  put16(record, at + 2, static_cast<std::uint16_t>(value >> 16));
}
std::uint16_t get16(const FindRecord& record, std::size_t at) {
  return static_cast<std::uint16_t>(record.bytes[at] | (record.bytes[at + 1] << 8));
}
std::uint32_t get32(const FindRecord& record, std::size_t at) {
  return get16(record, at) | (static_cast<std::uint32_t>(get16(record, at + 2)) << 16);
}

bool hidden(std::string_view host_name) { return host_name.front() == '.'; }

// The search that record's state names, or nothing when it has ended or never began.
Search* search_of(const FindRecord& record) {
  const std::uint32_t slot = get32(record, STATE_SLOT);
  if (slot == 0 || slot > searches.size()) return nullptr;
  Search& search = searches[slot - 1];
  return search.generation != 0 && search.generation == get32(record, STATE_GENERATION) ? &search : nullptr;
}

void release(Search& search) { search = Search{}; }

// Fills record with the next match that is still a regular file, each looked at when its turn comes;
// one whose status cannot be had gets a cleared stamp and size, for its open to say what became of it.
Error hand_out_next(Search& search, FindRecord& record) {
  std::uint32_t next = get32(record, STATE_NEXT);
  while (next < search.matches.size()) {
    const Match& match = search.matches[next++];
    host::FileInfo info;
    const int error = host::entry_info(search.directory.get(), match.host_name, info);
    if (host::passed_over(error, info)) continue;
    std::fill(record.bytes.begin() + FIND_ATTRIBUTE, record.bytes.end(), 0);
    put32(record, STATE_NEXT, next);
    record.bytes[FIND_ATTRIBUTE] = hidden(match.host_name) ? ATTRIBUTE_HIDDEN : 0;
    if (error == 0) {
      const host::PackedStamp stamp = host::pack_local_time(info.last_write);
      put16(record, FIND_TIME, stamp.time);
      put16(record, FIND_DATE, stamp.date);
    }
    put32(record, FIND_SIZE, info.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.size));
    std::copy(match.short_name.begin(), match.short_name.end(), record.bytes.begin() + FIND_NAME);
    record.size = info.size;
    return 0;
  }
  release(search);
  return ERROR_NO_MORE_FILES;
}

}  // namespace

std::uint16_t find_time(const FindRecord& record) { return get16(record, FIND_TIME); }
std::uint16_t find_date(const FindRecord& record) { return get16(record, FIND_DATE); }
std::string_view find_name(const FindRecord& record) {
  const char* name = reinterpret_cast<const char*>(record.bytes.data() + FIND_NAME);
  std::size_t length = 0;
  while (length < FIND_RECORD_SIZE - FIND_NAME - 1 && name[length] != '\0') ++length;
  return std::string_view(name, length);
}

Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record) {
  if (Search* previous = search_of(record)) release(*previous);
  record = FindRecord{};
  const std::size_t cut = pattern.rfind('/');
  const std::string_view directory = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (name_pattern.empty()) return ERROR_FILE_NOT_FOUND;

  Search search;
  if (const int error = open_dos_directory(directory, search.directory)) return directory_error(error);
  std::shared_ptr<const DirectoryView> view;
  if (const int error = refresh_view(search.directory.get(), view)) return directory_error(error);
  for (std::size_t i = 0; i < view->host_names.size(); ++i) {
    const std::string& short_name = view->short_names[i];
    if (short_name.empty() || ((attribute & ATTRIBUTE_HIDDEN) == 0 && hidden(view->host_names[i]))) continue;
    if (short_name_match(name_pattern, short_name)) search.matches.push_back(Match{view->host_names[i], short_name});
  }
  if (search.matches.empty()) return ERROR_NO_MORE_FILES;

  std::size_t slot = 0;
  while (slot < searches.size() && searches[slot].generation != 0) ++slot;
  if (slot == searches.size()) searches.emplace_back();
  search.generation = ++last_generation == 0 ? ++last_generation : last_generation;
  put32(record, STATE_SLOT, static_cast<std::uint32_t>(slot + 1));
  put32(record, STATE_GENERATION, search.generation);
  searches[slot] = std::move(search);
  const Error first = hand_out_next(searches[slot], record);
  if (first != 0) record = FindRecord{};
  return first;
}

Error find_next(FindRecord& record) {
  Search* search = search_of(record);
  return search != nullptr ? hand_out_next(*search, record) : ERROR_NO_MORE_FILES;
}

}  // namespace dos
