/*
 * Sends a table of lines through normalized_line_texts to check word joining, trimming, lowering
 * and wide or no-break spaces.
 */
#include "common/alignment_text/alignment_text.hpp"

#include <gtest/gtest.h>

namespace alignment_text_test {

namespace {

using namespace wrenfold::alignment;

struct Word {
  std::string text;
};
struct Line {
  std::vector<Word> words;
};

TEST(AlignmentText, NormalisedLineTexts) {
  const Line lines[] = {
      {{{"Lights"}, {"UP"}}},
      {{{"Enter,"}, {"Left"}}},
      {{{"  Exit   pursued "}}},
      {{{"ÉTÉ"}}},
      {{}},
      {{{""}, {" \t "}}},
      {{{"Lights"}, {"UP"}}},
      {{{"a\u3000\u00a0b"}}},
  };
  std::vector<const Line*> refs;
  for (const auto& line : lines) refs.push_back(&line);
  // The entry already present must survive, because the function appends to its output and does
  // not clear it.
  std::vector<std::string> out{"kept"};
  normalized_line_texts(refs, out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "lights up", "enter, left", "exit pursued", "été", "", "",
                                           "lights up", "a b"}));
  // No lines add nothing: the size stays at 1 kept entry + 8 lines = 9.
  normalized_line_texts(std::vector<const Line*>{}, out);
  EXPECT_EQ(out.size(), 9u);
}

}  // namespace

}  // namespace alignment_text_test
