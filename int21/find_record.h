// The find record as the search fills it: the fields at their offsets, and the search state in its
// first 21 bytes, which holds the search's slot in a table of open searches, the slot's generation
// and the next match to hand out. A record whose search has ended, or a copy made before a slot was
// reused, finds nothing; a copy of a live one goes on from where it was.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/stamp.h"
#include "int21/dos.h"

namespace dos {

void put16(FindRecord& record, std::size_t at, std::uint16_t value);
void put32(FindRecord& record, std::size_t at, std::uint32_t value);
std::uint16_t get16(const FindRecord& record, std::size_t at);
std::uint32_t get32(const FindRecord& record, std::size_t at);

// Writes one match into record past its search state: attribute, stamp, size (0xFFFFFFFF in the
// 32-bit field from 4 GiB on, the true size beside it) and the 8.3 name (in the field as far as it
// fits, whole beside it).
void write_match(FindRecord& record, std::uint8_t attribute, host::PackedStamp stamp, std::uint64_t size,
                 std::string_view short_name, bool status_failed = false);
// Writes a match's stamp and size alone into record, as write_match does.
void write_status(FindRecord& record, host::PackedStamp stamp, std::uint64_t size, bool status_failed);

// The open searches, each a Search with a member `generation` (0 while its slot is free).
template <class Search>
class SearchTable {
 public:
  // The search that record's state names, or nothing when it has ended or never began.
  Search* of(const FindRecord& record) {
    const std::uint32_t slot = get32(record, STATE_SLOT);
    if (slot == 0 || slot > slots_.size()) return nullptr;
    Search& search = slots_[slot - 1];
    return search.generation != 0 && search.generation == get32(record, STATE_GENERATION) ? &search : nullptr;
  }

  // Opens search in a free slot and writes its state into record, next match 0.
  Search& open(Search&& search, FindRecord& record) {
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot].generation != 0) ++slot;
    if (slot == slots_.size()) slots_.emplace_back();
    search.generation = ++last_generation_ == 0 ? ++last_generation_ : last_generation_;
    put32(record, STATE_SLOT, static_cast<std::uint32_t>(slot + 1));
    put32(record, STATE_GENERATION, search.generation);
    put32(record, STATE_NEXT, 0);
    slots_[slot] = std::move(search);
    latest_ = slot + 1;
    return slots_[slot];
  }

  static void release(Search& search) { search = Search{}; }

  // Ends every open search for which done(search) holds.
  template <class Done>
  void release_if(Done done) {
    for (Search& search : slots_)
      if (search.generation != 0 && done(search)) release(search);
  }

  // The start of a find first: ends the search that record holds, if any, and clears record. No
  // search is the latest until one opens.
  void restart(FindRecord& record) {
    if (Search* previous = of(record)) release(*previous);
    record = FindRecord{};
    latest_ = 0;
  }

  // The search the last find first opened, while it is open.
  const Search* latest() const {
    if (latest_ == 0) return nullptr;
    const Search& search = slots_[latest_ - 1];
    return search.generation == last_generation_ ? &search : nullptr;
  }

  // Opens search and fills record with its first match through hand_out(search, record), which
  // gives 0 or the error that ends the search; record is left cleared when it gives an error.
  template <class HandOut>
  Error first(Search&& search, FindRecord& record, HandOut hand_out) {
    const Error result = hand_out(open(std::move(search), record), record);
    if (result != 0) record = FindRecord{};
    return result;
  }

  // Fills record with the next match of its search through hand_out; ERROR_NO_MORE_FILES when the
  // search has ended or never began.
  template <class HandOut>
  Error next(FindRecord& record, HandOut hand_out) {
    Search* search = of(record);
    return search != nullptr ? hand_out(*search, record) : ERROR_NO_MORE_FILES;
  }

  // The index of the next match to hand out, as record's state keeps it.
  static std::uint32_t next_match(const FindRecord& record) { return get32(record, STATE_NEXT); }
  static void set_next_match(FindRecord& record, std::uint32_t next) { put32(record, STATE_NEXT, next); }

 private:
  // Slot + 1 at byte 0, generation at 4, next match at 8, all 32 bits.
  static constexpr std::size_t STATE_SLOT = FIND_STATE, STATE_GENERATION = FIND_STATE + 4, STATE_NEXT = FIND_STATE + 8;
  std::vector<Search> slots_;
  std::uint32_t last_generation_ = 0;
  std::size_t latest_ = 0;  // slot + 1 of the search opened last, 0 for none
};

}  // namespace dos
