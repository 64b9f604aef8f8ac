// wftool merge: reads the ten merge arguments as a JSON array on standard input (the two shows
// as show JSON texts, the rest as their values) and writes the merged show, compact; the
// repair's report, when it changed something, goes to standard error.
#include <cstdio>
#include <string>

#include <boost/json.hpp>

#include "common/show_merge/show_merge.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

int run_merge(const std::vector<std::string>& args) {
  if (!args.empty()) return tools::usage_error("merge");
  auto input = tools::read_stdin();
  if (!input) return tools::file_error("merge", "standard input", input.error());
  boost::system::error_code ec;
  boost::json::value request = boost::json::parse(*input, ec);
  if (ec || !request.is_array() || request.as_array().size() != 10 || !request.as_array()[0].is_string() ||
      !request.as_array()[1].is_string()) {
    std::fprintf(stderr, "merge: standard input is no array of the ten merge arguments\n");
    return 1;
  }
  const auto& a = request.as_array();
  std::string texts[8];
  for (int i = 0; i < 8; ++i) texts[i] = boost::json::serialize(a[static_cast<std::size_t>(i + 2)]);
  const wrenfold::MergeArgumentTexts arguments{a[0].as_string(), a[1].as_string(), texts[0], texts[1], texts[2],
                                               texts[3],         texts[4],         texts[5], texts[6], texts[7]};
  auto merged = wrenfold::apply_merge_json(arguments, wrenfold::default_uuid_source());
  if (!merged) {
    std::fprintf(stderr, "%s\n", merged.error().c_str());
    return 1;
  }
  if (merged->repairReport) std::fprintf(stderr, "%s\n", std::string(wrenfold::kMergeRepairWarning).c_str());
  std::fwrite(merged->show.data(), 1, merged->show.size(), stdout);
  return 0;
}

tools::Subcommand merge_command{{"merge", "< ARGUMENTS_JSON",
                                 "merge a show into another as the merge dialog does (arguments as a JSON array)",
                                 "Standard input is read up to " + tools::size_text(tools::kDefaultInputLimit) + ".",
                                 run_merge}};

}  // namespace
