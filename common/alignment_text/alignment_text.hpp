// The texts the line and word aligners of the cue migration compare: whitespace runs become one
// space, the ends are trimmed, and every letter is lowered by the Unicode lower-case mapping (with
// its final-sigma rule: "ΟΔΟΣ" becomes "οδος").
//
//   normalize_alignment_text("  Exit   pursued ")  -> "exit pursued"
//   normalized_line_texts(lines, out)              appends one such text per line, in order
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrenfold::alignment {

std::string normalize_alignment_text(std::string_view text);

// A line's text: its words' texts joined with one space ("" for a line without words).
template <class Line>
std::string line_text(const Line& line) {
  std::string text;
  for (const auto& word : line.words) {
    if (&word != &line.words.front()) text += ' ';
    text += word.text;
  }
  return text;
}

// `Lines` holds pointers (or references) to lines whose `words` each carry a `text`.
template <class Lines>
void normalized_line_texts(const Lines& lines, std::vector<std::string>& out) {
  for (const auto& line : lines) out.push_back(normalize_alignment_text(line_text(*line)));
}

}  // namespace wrenfold::alignment
