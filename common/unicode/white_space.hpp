// Unicode White_Space (PropList.txt): the white space that trimming and name matching remove.
//
//   trim_white_space("\u3000 cue 1\n")  -> "cue 1"
//   remove_white_space(" L X\t1 ")      -> "LX1"
#pragma once

#include <string>
#include <string_view>

namespace wrenfold::unicode {

bool is_white_space(char32_t scalar);
// The text without the white space at both ends.
std::string_view trim_white_space(std::string_view text);
// The text without any white-space scalar.
std::string remove_white_space(std::string_view text);

}  // namespace wrenfold::unicode
