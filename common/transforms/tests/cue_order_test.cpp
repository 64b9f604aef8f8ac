#include <string>

#include "common/transforms/cue_order.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms {
namespace {

using testing::J;

std::string cue(const char* name, const char* position) {
  return std::string(R"({"n":")") + name + "\"" + (*position ? std::string(R"(,"cuePosition":)") + position : "") + "}";
}

std::string sorted_names(const std::string& cues) {
  auto array = J("[" + cues + "]").as_array();
  sort_cues_by_position(array);
  std::string out;
  for (const auto& c : array) out += std::string(c.at("n").as_string());
  return out;
}

TEST(CueOrder, PairwiseComparison) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  };
  const Row rows[] = {
      {R"({"page":2,"x":90,"y":500})", R"({"page":2,"x":10,"y":490})", 1},   // one line: by x
      {R"({"page":2,"x":90,"y":500})", R"({"page":2,"x":10,"y":480})", -1},  // 20 apart: greater y first
      {R"({"page":2,"x":1,"y":500})", R"({"page":2,"x":9,"y":515})", -1},    // exactly 15: one line
      {R"({"page":1,"x":5,"y":5})", R"({"page":2,"x":0,"y":0})", -1},
      {"", R"({"page":1,"x":0,"y":0})", -1},                                // no position: page 0
      {R"({"page":"2","x":3})", R"({"x":3.0})", 0},                         // non-numbers count as 0
  };
  for (const auto& row : rows) {
    const int result = compare_cue_positions(J(cue("a", row.a)), J(cue("b", row.b)));
    EXPECT_EQ((result > 0) - (result < 0), row.expected) << row.a << " vs " << row.b;
  }
}

TEST(CueOrder, SortIsStableAndWellDefinedForChainsOfLines) {
  // Equal cues keep their order.
  EXPECT_EQ(sorted_names(cue("a", R"({"page":1,"x":1,"y":1})") + "," + cue("b", R"({"page":1,"x":1,"y":1})") + "," +
                         cue("c", "")),
            "cab");
  // y 500, 490, 480 chain into one line (each within 15 of the next), ordered by x, whatever
  // the input order; the pairwise rule alone would not be transitive here.
  const std::string p = cue("p", R"({"page":1,"x":30,"y":500})");
  const std::string q = cue("q", R"({"page":1,"x":20,"y":490})");
  const std::string r = cue("r", R"({"page":1,"x":10,"y":480})");
  for (const auto& input : {p + "," + q + "," + r, r + "," + p + "," + q, q + "," + r + "," + p}) {
    EXPECT_EQ(sorted_names(input), "rqp");
  }
  // Separate lines go from the top (greatest y) down; pages first.
  EXPECT_EQ(sorted_names(cue("low", R"({"page":1,"x":0,"y":100})") + "," + cue("top", R"({"page":1,"x":99,"y":700})") +
                         "," + cue("next", R"({"page":2,"x":0,"y":900})")),
            "toplownext");
}

}  // namespace
}  // namespace wrenfold::transforms
