// What the DOS programs (fensumd, FENSUMT.COM) make of paths: the program name from word 0, and the
// directory prefix qualified from one current directory text ("E:\WORK\SUB", "E:\" at the root;
// "/srv/work/sub", "/" here).
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "driver/directory_prefix.h"

// The upper-cased word 0 behind its last separator, up to its first dot.
template <PathSyntax S>
std::string program_name_in(const std::string& word0) {
  const std::size_t cut = word0.rfind(S.separator);
  std::string name = cut == std::string::npos ? word0 : word0.substr(cut + 1);
  name.resize(std::min(name.find('.'), name.size()));
  return name;
}

// Rewrites an upper-cased pattern into its directory prefix. current_text() gives the
// current directory text, or nothing when the host cannot give it: the directory part is then the
// prefix unchanged. A rooted directory part takes the text's drive and colon, which this host has
// not; a relative one follows the text and a separator unless the text already ends in one.
template <PathSyntax S, class CurrentText>
void qualify_directory_from(std::string& text, CurrentText current_text) {
  cut_to_directory_part<S>(text);
  if (S.drives && text.find(':') != std::string::npos) return;
  std::optional<std::string> current = current_text();
  if (!current) return;
  if (!text.empty() && is_separator(S, text.front())) {
    if (S.drives) insert_text(text, std::string_view(*current).substr(0, 2), 0);
    return;
  }
  if (current->empty() || !is_separator(S, current->back())) *current += S.separator;
  insert_text(text, *current, 0);
}
