// CSV export and show merging for the pages:
//   cues_to_csv_string(cues, categories, visibleCategoryIds, options) -> the CSV text
//   etc_eos_export_problem(cues, visibleCategoryIds, options) -> the problem text, or null
//   apply_merge(currentShowText, incomingShowText, selectedCategoryIds, categoryOptions,
//               selectedTimerIds, timerOptions, selectedDestinationIds, destinationOptions,
//               mergeWarningIgnores, mergeDisplaySettings) -> the merged show's JSON text
// Arguments other than the two show texts are JavaScript values. Failures throw an Error with
// the shared code's text ("Failed to parse cues: ...").
//
// etc_eos_export_problem is one more than the pages' list of module functions: the export dialog
// names the reason an ETC Eos export of these cues cannot run before it is started, and asks the
// CSV writer's own check, so that the dialog never disagrees with the export it offers.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/csv_export/cues_csv.hpp"
#include "common/show_merge/show_merge.hpp"

namespace {

using emscripten::val;

std::string json_text(const val& value) {
  // undefined stringifies to undefined, which is no text: read it as null.
  const val text = val::global("JSON").call<val>("stringify", value);
  return text.isString() ? text.as<std::string>() : std::string("null");
}

std::string show_text(const val& value) { return value.isString() ? value.as<std::string>() : json_text(value); }

[[noreturn]] void throw_error(const std::string& message) {
  val error = val::global("Error").new_(val(message));
  error.throw_();
  __builtin_unreachable();
}

val cues_to_csv_string(const val& cues, const val& categories, const val& visible, const val& options) {
  std::string error;
  {
    // Everything allocated here is released before the JavaScript throw unwinds.
    auto csv = wrenfold::cues_to_csv_string_json(json_text(cues), json_text(categories), json_text(visible),
                                                 json_text(options));
    if (csv) return val(*csv);
    error = csv.error();
  }
  throw_error(error);
}

val etc_eos_export_problem(const val& cues, const val& visible, const val& options) {
  std::string error;
  {
    auto problem = wrenfold::etc_eos_export_problem_json(json_text(cues), json_text(visible), json_text(options));
    if (problem) return *problem ? val(**problem) : val::null();
    error = problem.error();
  }
  throw_error(error);
}

val apply_merge(const val& current, const val& incoming, const val& categories, const val& category_options,
                const val& timers, const val& timer_options, const val& destinations, const val& destination_options,
                const val& warning_ignores, const val& display_settings) {
  std::string error;
  {
    const std::string texts[] = {show_text(current),     show_text(incoming),    json_text(categories),
                                 json_text(category_options), json_text(timers),   json_text(timer_options),
                                 json_text(destinations), json_text(destination_options), json_text(warning_ignores),
                                 json_text(display_settings)};
    const wrenfold::MergeArgumentTexts arguments{texts[0], texts[1], texts[2], texts[3], texts[4],
                                                 texts[5], texts[6], texts[7], texts[8], texts[9]};
    auto merged = wrenfold::apply_merge_json(arguments, wrenfold::default_uuid_source());
    if (merged) {
      if (merged->repairReport) {
        val::global("console").call<void>("warn", val(std::string(wrenfold::kMergeRepairWarning)));
      }
      return val(merged->show);
    }
    error = merged.error();
  }
  throw_error(error);
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_csv_merge) {
  emscripten::function("cues_to_csv_string", &cues_to_csv_string);
  emscripten::function("etc_eos_export_problem", &etc_eos_export_problem);
  emscripten::function("apply_merge", &apply_merge);
}

#endif  // __EMSCRIPTEN__
