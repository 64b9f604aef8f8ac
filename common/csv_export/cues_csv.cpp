/*
 * Turns a cue list into CSV text, either as a table of chosen columns or in the ETC Eos target
 * layout. Both layouts take their rows from exported_cues, which the ETC check also uses, and pass
 * free text through append_field for quoting. The JSON entry points first parse their arguments
 * into an ExportArguments, then call the typed functions. Writing does not run the ETC check: a
 * caller that wants it must ask for it separately.
 */
#include "common/csv_export/cues_csv.hpp"

#include <algorithm>
#include <utility>

#include "common/csv_export/exported_cues.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold {

namespace json {
template <>
struct RecordTraits<CsvExportOptions> {
  static constexpr std::string_view name = "CsvExportOptions";
  // Only cueListNumber may be left out, in which case the struct's default stands. The
  // initialisers of format and visibilityOption do not make those keys optional, and
  // selectedColumns is required even for the ETC layout, which does not use it.
  static constexpr auto fields = std::make_tuple(
      required("format", &CsvExportOptions::format), defaulted("cueListNumber", &CsvExportOptions::cueListNumber),
      required("selectedColumns", &CsvExportOptions::selectedColumns),
      required("visibilityOption", &CsvExportOptions::visibilityOption));
};
}  // namespace json
WF_JSON_RECORD(CsvExportOptions)

std::vector<const CueState*> exported_cues(const std::vector<CueState>& cues,
                                           const std::vector<Uuid>& visible_category_ids,
                                           CsvVisbilityOption visibility) {
  // The pointers refer to elements of the caller's vector, so they hold only while that vector
  // lives and is not resized.
  std::vector<const CueState*> out;
  out.reserve(cues.size());
  for (const auto& cue : cues) {
    // The visible ids matter only with onlyVisibleCues; an empty id list then exports no cue,
    // while allCues ignores the list.
    if (visibility == CsvVisbilityOption::onlyVisibleCues &&
        std::find(visible_category_ids.begin(), visible_category_ids.end(), cue.cueCategory) ==
            visible_category_ids.end()) {
      continue;
    }
    out.push_back(&cue);
  }
  return out;
}

namespace {

// The standard table uses formula, the ETC rows use none.
enum class Guard { none, formula };

// Guards first and quotes second, so the apostrophe ends up inside the quotes: =A1,"x" becomes
// '=A1,"x" and is written as "'=A1,""x""". With Guard::formula a plain -5 also gains an
// apostrophe, since only the first character decides.
void append_field(std::string& out, std::string_view field, Guard guard) {
  // Declared outside the branch because field may become a view of it and is read until the end of
  // the function.
  std::string guarded;
  if (guard == Guard::formula && !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos) {
    guarded.reserve(field.size() + 1);
    guarded.push_back('\'');
    guarded.append(field);
    field = guarded;
  }
  if (field.find_first_of("\",\n\r") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

std::string_view header_of(CsvColumn column) {
  switch (column) {
    case CsvColumn::cueNumber: return "Cue Number";
    case CsvColumn::category: return "Category";
    case CsvColumn::notes: return "Notes";
    case CsvColumn::description: return "Description";
    case CsvColumn::pageNumber: return "Page Number";
  }
  // Reached only for a value that is none of the enumerators.
  return "";
}

// The first category with the id wins, and a cue whose category is not in the list shows as
// "Unknown". A found name is a view into `categories`, so it must be used while that vector is
// alive.
std::string_view category_name(const std::vector<CueCategory>& categories, const Uuid& id) {
  for (const auto& category : categories) {
    if (category.id == id) return category.fullName;
  }
  return "Unknown";
}

void append_standard_row(std::string& out, const CueState& cue, const std::vector<CueCategory>& categories,
                         const std::vector<CsvColumn>& columns) {
  bool first = true;
  for (CsvColumn column : columns) {
    if (!first) out.push_back(',');
    first = false;
    switch (column) {
      case CsvColumn::cueNumber: append_field(out, cue.cueNumber, Guard::formula); break;
      case CsvColumn::category: append_field(out, category_name(categories, cue.cueCategory), Guard::formula); break;
      // Absent notes give an empty field, which keeps the later columns in place. The temporary
      // string lives until append_field returns.
      case CsvColumn::notes: append_field(out, cue.cueNotes.value_or(""), Guard::formula); break;
      case CsvColumn::description: append_field(out, cue.cueDescription, Guard::formula); break;
      // Bypasses append_field, so the page gets neither quotes nor an apostrophe.
      case CsvColumn::pageNumber: out.append(std::to_string(cue.cuePosition.page)); break;
    }
  }
  out.push_back('\n');
}

// Writes six fields to match the six column titles in cues_to_csv_string; change both together.
// List 1, cue 12.5, notes "Go" and description "slow, warm" give 1,Cue,1,12.5,Go,"slow, warm".
void append_etc_row(std::string& out, const CueState& cue, std::string_view cue_list_number) {
  out.append("1,Cue,");
  append_field(out, cue_list_number, Guard::none);
  out.push_back(',');
  append_field(out, cue.cueNumber, Guard::none);
  out.push_back(',');
  append_field(out, cue.cueNotes.value_or(""), Guard::none);
  out.push_back(',');
  append_field(out, cue.cueDescription, Guard::none);
  out.push_back('\n');
}

// `what` serves only to name the argument in the error text; a successful result passes through
// unchanged.
template <class T>
base::Result<T, std::string> read_argument(std::string_view text, std::string_view what) {
  auto read = json::read_json_text<T>(text);
  if (!read) return base::Err("Failed to parse " + std::string(what) + ": " + read.error());
  return read;
}

}  // namespace

std::string cues_to_csv_string(const std::vector<CueState>& cues, const std::vector<CueCategory>& categories,
                               const std::vector<Uuid>& visible_category_ids, const CsvExportOptions& options) {
  const auto rows = exported_cues(cues, visible_category_ids, options.visibilityOption);
  std::string out;
  if (options.format == CsvExportFormat::etcEos) {
    // The start and end lines carry five commas so that they too have six fields. They are written
    // even when no cue is exported.
    out.append("START_TARGETS,,,,,\nTARGET_TYPE,TARGET_TYPE_AS_TEXT,TARGET_LIST_NUMBER,TARGET_ID,LABEL,CUE_NOTES\n");
    for (const CueState* cue : rows) append_etc_row(out, *cue, options.cueListNumber);
    out.append("END_TARGETS,,,,,\n");
    return out;
  }
  bool first = true;
  for (CsvColumn column : options.selectedColumns) {
    if (!first) out.push_back(',');
    first = false;
    out.append(header_of(column));
  }
  // With no selected columns this still ends the empty header line, and each exported cue adds
  // another empty line: three cues give four line feeds.
  out.push_back('\n');
  for (const CueState* cue : rows) append_standard_row(out, *cue, categories, options.selectedColumns);
  return out;
}

namespace {

struct ExportArguments {
  std::vector<CueState> cues;
  std::vector<CueCategory> categories;
  std::vector<Uuid> visible;
  CsvExportOptions options;
};

// Read in the order of the arguments, so the first unreadable one is the one reported; the ETC
// check takes no categories.
base::Result<ExportArguments, std::string> read_export_arguments(std::string_view cues,
                                                                 std::optional<std::string_view> categories,
                                                                 std::string_view visible, std::string_view options) {
  ExportArguments out;
  auto cue_list = read_argument<std::vector<CueState>>(cues, "cues");
  // The error is wrapped anew because the two Result types hold different values; the text stays
  // the same.
  if (!cue_list) return base::Err(std::move(cue_list).error());
  out.cues = std::move(*cue_list);
  // Without categories the list stays empty and no category error can arise.
  if (categories) {
    auto category_list = read_argument<std::vector<CueCategory>>(*categories, "cue categories");
    if (!category_list) return base::Err(std::move(category_list).error());
    out.categories = std::move(*category_list);
  }
  auto visible_ids = read_argument<std::vector<Uuid>>(visible, "visible cue categories");
  if (!visible_ids) return base::Err(std::move(visible_ids).error());
  out.visible = std::move(*visible_ids);
  auto read_options = read_argument<CsvExportOptions>(options, "selected columns");
  if (!read_options) return base::Err(std::move(read_options).error());
  out.options = std::move(*read_options);
  return out;
}

}  // namespace

base::Result<std::string, std::string> cues_to_csv_string_json(std::string_view cues, std::string_view categories,
                                                               std::string_view visible_category_ids,
                                                               std::string_view options) {
  auto args = read_export_arguments(cues, categories, visible_category_ids, options);
  if (!args) return base::Err(std::move(args).error());
  return cues_to_csv_string(args->cues, args->categories, args->visible, args->options);
}

// An outer error means an argument could not be read. Otherwise the result holds the problem text,
// or nullopt when the list can be exported.
base::Result<std::optional<std::string>, std::string> etc_eos_export_problem_json(std::string_view cues,
                                                                                  std::string_view visible_category_ids,
                                                                                  std::string_view options) {
  auto args = read_export_arguments(cues, std::nullopt, visible_category_ids, options);
  if (!args) return base::Err(std::move(args).error());
  return etc_eos_export_problem(args->cues, args->visible, args->options);
}

}  // namespace wrenfold
