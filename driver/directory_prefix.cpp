/*
 * Splices text into a string in place; a position equal to its length appends.
 */
#include "driver/directory_prefix.h"

void insert_text(std::string& destination, std::string_view source, std::size_t position) {
  destination.insert(position, source);
}
