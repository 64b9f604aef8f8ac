// The text form of apply_merge: every argument read with its own error prefix.
#include <utility>

#include <boost/json/parse.hpp>

#include "common/json/record_codec.hpp"
#include "common/show_merge/show_merge.hpp"

namespace wrenfold {

namespace json {
// The spellings stand in the same order as the enumerators declared in show_merge.hpp, so
// "favorExisting" is third in both. A change to one list needs the same change in the other.
template <>
struct EnumTraits<CategoryMergeOption> {
  static constexpr std::string_view names[] = {"overwrite", "keep", "favorExisting", "favorIncoming", "addNew"};
};
template <>
struct EnumTraits<MiscMergeOption> {
  static constexpr std::string_view names[] = {"keepBoth", "replace"};
};
}  // namespace json
// Stays below the two specialisations, since C++ requires a specialisation to be declared before
// the first use that would instantiate it.
WF_JSON_ENUM(CategoryMergeOption)
WF_JSON_ENUM(MiscMergeOption)

namespace {

std::string prefixed(std::string_view what, const std::string& error) {
  return "Failed to parse " + std::string(what) + ": " + error;
}

// [[identifier, option], ...]
template <class Option>
base::Result<std::vector<std::pair<Uuid, Option>>, std::string> read_option_pairs(std::string_view text) {
  // The inner lists are read with whatever length they have, so a pair without its option, such as
  // [["id"]], gets through here and is turned down by the size check below.
  auto pairs = json::read_json_text<std::vector<std::vector<std::string>>>(text);
  if (!pairs) return base::Err(std::move(pairs).error());
  std::vector<std::pair<Uuid, Option>> out;
  // The first bad pair ends the reading and no partial list is returned. Two pairs for one
  // identifier are both kept, in order; option_of in the merge then takes the earlier one.
  for (const auto& pair : *pairs) {
    if (pair.size() != 2) return base::Err(std::string("expected an [identifier, option] pair"));
    auto id = Uuid::parse(pair[0]);
    if (!id) return base::Err(std::move(id).error());
    // Wrapping the text as a JSON value lets the enum reader check it, which gives the "unknown
    // variant" message listing the accepted spellings.
    auto option = json::read_json_value<Option>(boost::json::value(pair[1]));
    if (!option) return base::Err(std::move(option).error());
    out.emplace_back(*id, *option);
  }
  return out;
}

}  // namespace

base::Result<MergeTextResult, std::string> apply_merge_json(const MergeArgumentTexts& texts,
                                                            const UuidSource& new_uuid) {
  // Arguments are read one after another and the first failure returns, so with two bad arguments
  // only the earlier one is reported. The merge starts once every argument has been read.
  auto current = parse_show_file_json(texts.currentShow);
  if (!current) return base::Err(prefixed("current show", current.error()));
  auto incoming = parse_show_file_json(texts.incomingShow);
  if (!incoming) return base::Err(prefixed("incoming show", incoming.error()));
  MergeChoices choices;
  // Adds the prefix itself, so callers pass its error on unchanged; read_option_pairs returns a
  // bare error that the caller must prefix. On failure `out` is left as it was.
  const auto read_ids = [](std::string_view text, std::vector<Uuid>& out, std::string_view what)
      -> base::Result<void, std::string> {
    auto ids = json::read_json_text<std::vector<Uuid>>(text);
    if (!ids) return base::Err(prefixed(what, ids.error()));
    out = std::move(*ids);
    return {};
  };
  const auto read_flag = [](std::string_view text, bool& out, std::string_view what) -> base::Result<void, std::string> {
    auto flag = json::read_json_text<bool>(text);
    if (!flag) return base::Err(prefixed(what, flag.error()));
    out = *flag;
    return {};
  };
  if (auto s = read_ids(texts.selectedCategories, choices.categories, "selected category IDs"); !s) {
    return base::Err(s.error());
  }
  auto category_options = read_option_pairs<CategoryMergeOption>(texts.categoryOptions);
  if (!category_options) return base::Err(prefixed("merge options", category_options.error()));
  choices.categoryOptions = std::move(*category_options);
  if (auto s = read_ids(texts.selectedTimers, choices.timers, "selected timer IDs"); !s) return base::Err(s.error());
  auto timer_options = read_option_pairs<MiscMergeOption>(texts.timerOptions);
  if (!timer_options) return base::Err(prefixed("timer merge options", timer_options.error()));
  choices.timerOptions = std::move(*timer_options);
  if (auto s = read_ids(texts.selectedDestinations, choices.destinations, "selected network destination IDs"); !s) {
    return base::Err(s.error());
  }
  auto destination_options = read_option_pairs<MiscMergeOption>(texts.destinationOptions);
  if (!destination_options) return base::Err(prefixed("network destination merge options", destination_options.error()));
  choices.destinationOptions = std::move(*destination_options);
  if (auto s = read_flag(texts.mergeWarningIgnores, choices.mergeWarningIgnores, "merge warning ignores flag"); !s) {
    return base::Err(s.error());
  }
  if (auto s = read_flag(texts.mergeDisplaySettings, choices.mergeDisplaySettings, "merge display settings flag"); !s) {
    return base::Err(s.error());
  }
  // The open show is handed over because the merge edits it in place; the incoming one is only
  // read.
  MergeResult merged = apply_merge(std::move(*current), *incoming, choices, new_uuid);
  MergeTextResult out;
  write_show_file_json(merged.show, out.show);
  out.repairReport = std::move(merged.repairReport);
  return out;
}

}  // namespace wrenfold
