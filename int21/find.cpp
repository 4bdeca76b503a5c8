// Find first and find next over the host's listing, a snapshot: the directory is read once, by find
// first, and kept open; every entry gets its 8.3 name there, and each match is looked at when its
// turn comes and opened through the search (by its 8.3 name), under the name it was listed with.
#include <vector>

#include "host/directory.h"
#include "host/found_names.h"
#include "host/names.h"
#include "int21/directory.h"
#include "int21/dos.h"
#include "int21/errors.h"
#include "int21/find_record.h"
#include "int21/short_names.h"
#include "text/names.h"

namespace dos {

namespace {

struct Match {
  std::size_t entry = 0;  // in the listing
  std::string short_name;
};

struct Search {
  std::uint32_t generation = 0;  // 0: the slot is free
  host::Listing listing;
  std::vector<Match> matches;
  host::FoundNames names;  // the matches' 8.3 names, for stream_open
  bool exhausted = false;  // every match has been handed out
};
SearchTable<Search> searches;

constexpr std::uint32_t DOS_ATTRIBUTES =
    host::ATTRIBUTE_READONLY | host::ATTRIBUTE_HIDDEN | host::ATTRIBUTE_SYSTEM | host::ATTRIBUTE_ARCHIVE;

// The 8.3 names DOS shows for the entries of listing. Where the host keeps them: the one kept, else
// the entry's own name where that is 8.3, upper-cased; empty when it has neither (8.3 names are not
// made on that volume). Elsewhere they are made from all the directory's names, and the view is
// kept for the opens that name them.
host::Error short_names_of(const host::Listing& listing, std::vector<std::string>& names) {
  names.clear();
  if constexpr (host::KEEPS_SHORT_NAMES) {
    for (const host::Entry& entry : listing.entries) {
      std::string name = !entry.short_name.empty() ? entry.short_name : is_short_name(entry.name) ? entry.name : "";
      ascii_upper_in_place(name);
      names.push_back(std::move(name));
    }
    return host::Error::none;
  }
  std::vector<std::string> host_names;
  for (const host::Entry& entry : listing.entries) host_names.push_back(entry.name);
  std::shared_ptr<const DirectoryView> view;
  if (const host::Error error = refresh_view(listing.directory, std::move(host_names), view);
      error != host::Error::none)
    return error;
  names = view->short_names;
  return host::Error::none;
}

// The 8.3 name of match i of search, as stream_open names it.
auto match_name(const Search& search) {
  return [&matches = search.matches](std::size_t i) -> std::string_view { return matches[i].short_name; };
}

// The status of match of search into record; one that cannot be had gives a cleared stamp and size.
void write_match_status(const Search& search, const Match& match, FindRecord& record) {
  host::Status status;
  const host::Error error = host::entry_status(search.listing, search.listing.entries[match.entry], status);
  if (error != host::Error::none) status = host::Status{};
  write_status(record, status.stamp, status.size, error != host::Error::none);
}

// Fills record with the next match, whatever became of it since the listing (its open tells): with
// its status where the listing gives it, else pending, for find_status.
Error hand_out_next(Search& search, FindRecord& record) {
  const std::uint32_t next = SearchTable<Search>::next_match(record);
  if (next >= search.matches.size()) {
    // Ended by the next find first, not here: the matches read ahead may still be opening through it.
    search.exhausted = true;
    return ERROR_NO_MORE_FILES;
  }
  const Match& match = search.matches[next];
  const host::Entry& entry = search.listing.entries[match.entry];
  write_match(record, static_cast<std::uint8_t>(entry.attributes & DOS_ATTRIBUTES), {}, 0, match.short_name);
  if constexpr (host::LISTS_STATUS)
    write_match_status(search, match, record);
  else
    record.status_pending = true;
  SearchTable<Search>::set_next_match(record, next + 1);
  return 0;
}

}  // namespace

Error find_first(std::string_view pattern, std::uint8_t attribute, FindRecord& record) {
  searches.restart(record);
  searches.release_if([](const Search& search) { return search.exhausted; });
  const host::PathParts parts = host::split_path(pattern);
  if (parts.name.empty()) return ERROR_FILE_NOT_FOUND;

  Search search;
  if (const host::Error error = host::list_matches(parts.directory, "*", true, host_names_for, search.listing);
      error != host::Error::none)
    return directory_error(error);
  std::vector<std::string> names;
  if (const host::Error error = short_names_of(search.listing, names); error != host::Error::none)
    return directory_error(error);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const host::Entry& entry = search.listing.entries[i];
    const std::uint32_t special = entry.attributes & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM);
    if (names[i].empty() || !entry.regular || (special & ~attribute) != 0) continue;
    if (short_name_match(parts.name, names[i])) search.matches.push_back(Match{i, std::move(names[i])});
  }
  if (search.matches.empty()) return ERROR_NO_MORE_FILES;
  search.names = host::index_found_names(search.matches.size(), match_name(search));

  return searches.first(std::move(search), record, hand_out_next);
}

Error find_next(FindRecord& record) { return searches.next(record, hand_out_next); }

void find_status(FindRecord& record) {
  if (!record.status_pending) return;
  // The search only reads here: the thread that searches changes nothing of a search's listing or
  // matches once it has been opened.
  const Search* search = searches.of(record);
  const std::uint32_t next = SearchTable<Search>::next_match(record);
  if (search == nullptr || next == 0 || next > search->matches.size()) {
    write_status(record, {}, 0, true);
    return;
  }
  write_match_status(*search, search->matches[next - 1], record);
}

host::Error open_found(std::string_view path, host::Share share, host::File& out, bool& found) {
  const Search* search = searches.latest();
  const std::size_t at =
      search != nullptr ? host::find_found_name(search->names, path, match_name(*search)) : host::NOT_A_MATCH;
  found = at != host::NOT_A_MATCH;
  if (!found) return host::Error::not_found;
  return host::open_entry(search->listing, search->listing.entries[search->matches[at].entry], share, out);
}

}  // namespace dos
