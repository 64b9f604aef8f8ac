// wftool csv-export: reads {"cues", "categories", "visible", "options"} on standard input and
// writes the CSV text of those cues; with "etc-check" instead the ETC problem text (nothing
// when the layout can be exported). Argument errors print the module's error text.
#include <cstdio>
#include <string>

#include <boost/json.hpp>

#include "common/csv_export/cues_csv.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

int run_csv_export(const std::vector<std::string>& args) {
  const bool etc_check = args.size() == 1 && args[0] == "etc-check";
  if (!args.empty() && !etc_check) return tools::usage_error("csv-export");
  auto input = tools::read_stdin();
  if (!input) return tools::file_error("csv-export", "standard input", input.error());
  boost::system::error_code ec;
  boost::json::value request = boost::json::parse(*input, ec);
  if (ec || !request.is_object()) {
    std::fprintf(stderr, "csv-export: standard input is no JSON object\n");
    return 1;
  }
  const auto text_of = [&](const char* key) {
    const auto* member = request.as_object().if_contains(key);
    return member ? boost::json::serialize(*member) : std::string("null");
  };
  const std::string cues = text_of("cues"), visible = text_of("visible"), options = text_of("options");
  if (etc_check) {
    auto problem = wrenfold::etc_eos_export_problem_json(cues, visible, options);
    if (!problem) {
      std::fprintf(stderr, "%s\n", problem.error().c_str());
      return 1;
    }
    if (*problem) std::fwrite((*problem)->data(), 1, (*problem)->size(), stdout);
    return 0;
  }
  auto csv = wrenfold::cues_to_csv_string_json(cues, text_of("categories"), visible, options);
  if (!csv) {
    std::fprintf(stderr, "%s\n", csv.error().c_str());
    return 1;
  }
  std::fwrite(csv->data(), 1, csv->size(), stdout);
  return 0;
}

tools::Subcommand csv_export_command{{
    "csv-export", "[etc-check] < REQUEST_JSON",
    "write the CSV text (or the ETC problem) of {cues, categories, visible, options} read on stdin",
    "Standard input is read up to " + tools::size_text(tools::kDefaultInputLimit) + ".", run_csv_export}};

}  // namespace
