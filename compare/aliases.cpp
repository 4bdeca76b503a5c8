/*
 * Takes 8.3 aliases apart and tests which long names, or which other aliases, could stand for the
 * same file. The other tests parse an alias through alias_form, and a long name is reduced to its
 * basis and extension by one shared filter, so both sides are compared in lower case. A match
 * means only that the two could belong together; choosing between several candidates is left to
 * the caller.
 */
#include "compare/aliases.h"

#include <algorithm>

#include "compare/report.h"

namespace {

// Characters that a short name cannot hold and that DOS replaces; blanks and dots it leaves out.
bool replaced(char c) { return c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']'; }
bool invalid(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == '.' || c == '"' || c == '*' || c == '/' || c == ':' ||
         c == '<' || c == '>' || c == '?' || c == '\\' || c == '|' || replaced(c);
}

// The limit counts characters kept, not characters read, so dropped ones do not use it up:
// "a.b+cd" with limit 3 gives "abc", or "ab_" when underscored.
std::string kept(std::string_view part, bool underscored, std::size_t limit) {
  std::string out;
  for (char c : part) {
    if (out.size() == limit) break;
    if (underscored && replaced(c))
      out += '_';
    else if (!invalid(c))
      out += fold(c);
  }
  return out;
}

// Where the extension of a long name begins: after its last dot, unless that dot leads the name.
std::size_t extension_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A name of dots alone also has no extension, since the search then gives npos, which is greater
  // than any dot.
  return dot == std::string_view::npos || name.find_first_not_of('.') > dot ? std::string_view::npos : dot;
}

}  // namespace

// The parts returned are views into name, so they must not outlive its characters.
std::optional<AliasForm> alias_form(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  const std::size_t tilde = base.rfind('~');
  if (base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string_view::npos ||
      tilde == std::string_view::npos || tilde == 0 || tilde + 1 == base.size())
    return std::nullopt;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto letter_or_digit = [&](char c) { return digit(c) || (fold(c) >= 'a' && fold(c) <= 'z'); };
  auto hex = [&](char c) { return digit(c) || (fold(c) >= 'a' && fold(c) <= 'f'); };
  if (!std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(), letter_or_digit))
    return std::nullopt;
  const std::string_view prefix = base.substr(0, tilde);
  // Only a possibility: ABCDEF~1 passes too, though its prefix may be plain letters, so
  // could_have_alias tries both readings.
  const bool hashed = prefix.size() == 6 && std::all_of(prefix.begin() + 2, prefix.end(), hex);
  return AliasForm{prefix, base.size() - tilde, extension, hashed};
}

bool looks_like_alias(std::string_view name) {
  return alias_form(name) && std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool has_alias_component(std::string_view path) {
  if (path.find('~') == std::string_view::npos) return false;
  // After a trailing slash the last name is empty, which alias_form rejects; the step past the end
  // then stops the loop.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (looks_like_alias(path.substr(at, slash - at))) return true;
    at = slash + 1;
  }
  return false;
}

std::string alias_basis(std::string_view name, bool underscored) {
  const std::size_t dot = extension_dot(name);
  return kept(name.substr(0, dot), underscored, std::string::npos);
}

std::string alias_extension(std::string_view name, bool underscored) {
  const std::size_t dot = extension_dot(name);
  return dot == std::string_view::npos ? std::string() : kept(name.substr(dot + 1), underscored, 3);
}

bool aliases_could_agree(std::string_view a, std::string_view b) {
  const auto x = alias_form(a), y = alias_form(b);
  if (!x || !y || x->tail != y->tail ||
      folded(a.substr(x->prefix.size(), x->tail)) != folded(b.substr(y->prefix.size(), y->tail)))
    return false;
  auto agree = [](std::string_view p, std::string_view q) {
    std::string u, v;
    for (char c : p)
      if (c != '_') u += fold(c);
    for (char c : q)
      if (c != '_') v += fold(c);
    // FOO_BA and FOOBAR agree, as "fooba" begins "foobar"; an empty part agrees with any.
    return u.starts_with(v) || v.starts_with(u);
  };
  return agree(x->prefix, y->prefix) && agree(x->extension, y->extension);
}

bool could_have_alias(std::string_view name, std::string_view alias) {
  const auto form = alias_form(alias);
  if (!form) return false;
  const std::string prefix = folded(form->prefix), extension = folded(form->extension);
  for (bool underscored : {false, true}) {
    if (alias_extension(name, underscored) != extension) continue;
    const std::string basis = alias_basis(name, underscored);
    // The tail is 2 to 7 long, so the subtraction cannot wrap. For LONGFI~1 it leaves 6, and "Long
    // File.txt" gives "longfi"; a shorter basis must equal the whole prefix.
    if (basis.substr(0, 8 - form->tail) == prefix || (form->hashed && basis.substr(0, 2) == prefix.substr(0, 2)))
      return true;
  }
  return false;
}
