#include <gtest/gtest.h>

#include <string>

#include "text/shown.h"

namespace {

TEST(Shown, EveryCharacterThatCouldForgeWhatAReaderSeesIsOneQuestionMark) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"tab\there nl\n del\x7F \x01", "tab?here nl? del? ?"},
      {std::string("nul \0 byte", 10), "nul ? byte"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"c1 \xC2\x85 \xC2\x9B \xC2\x80 \xC2\x9F \xC2\xA0", "c1 ? ? ? ? \xC2\xA0"},
      {"raw \x80 \x9B \x9F \xA0 \xFF", "raw ? ? ? \xA0 \xFF"},
      {"lines \xE2\x80\xA8 \xE2\x80\xA9", "lines ? ?"},
      {"bidi \xE2\x80\x8E\xE2\x80\x8F \xE2\x80\xAA\xE2\x80\xAE \xE2\x81\xA6\xE2\x81\xA9", "bidi ?? ?? ??"},
      {"arabic letter mark \xD8\x9C\xE2\x80\x8F", "arabic letter mark ??"},  // U+061C beside U+200F
      {"near \xE2\x80\x8D \xE2\x80\xAF \xE2\x81\xAA \xD8\x9B \xD8\x9D",
       "near \xE2\x80\x8D \xE2\x80\xAF \xE2\x81\xAA \xD8\x9B \xD8\x9D"},
      {"cut \xE2\x80", "cut \xE2?"},
      {"lone \xED\xA0\x80", "lone \xED\xA0\x80"},  // a surrogate on its own, as Windows names carry it
  };
  for (const auto& c : cases) EXPECT_EQ(shown_utf8(c.text), c.shown) << c.text;
}

// On DOS the bytes 0x80 to 0xFF are the code page's letters and signs: only the controls are '?'.
TEST(Shown, ACodePageShowsEveryByteButTheControls) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"CAF\x90.TXT caf\x82 \x80\x9F \xA0\xFF", "CAF\x90.TXT caf\x82 \x80\x9F \xA0\xFF"},  // É é, 866's А Я
      {"tab\there nl\n cr\r esc\x1B del\x7F \x01", "tab?here nl? cr? esc? del? ?"},
      {std::string("nul \0 byte", 10), "nul ? byte"},
      {"\xD8\x9C \xE2\x80\xAE", "\xD8\x9C \xE2\x80\xAE"},  // no UTF-8 here: two and three letters
  };
  for (const auto& c : cases) EXPECT_EQ(shown_code_page(c.text), c.shown) << c.text;
}

}  // namespace
