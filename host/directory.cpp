// What every host's directories do alike.
#include "host/directory.h"

#include "text/names.h"

namespace host {

std::vector<std::string> names_ignoring_case(const Directory& directory, std::string_view name) {
  std::vector<std::string> names;
  // A directory that cannot be listed gives the same empty result as one without a match.
  if (list_names(directory, names) != Error::none) return {};
  // Erasing keeps the remaining names in list_names' order.
  std::erase_if(names, [name](const std::string& candidate) { return !equal_ignoring_case(candidate, name); });
  return names;
}

}  // namespace host
