// Verdicts and defaults of the per-user records: view settings, layouts, widgets, exports.
#include "common/transforms/record_checks.hpp"
#include "common/transforms/record_reads.hpp"
#include "common/views/export_settings.hpp"
#include "common/views/performance_layout.hpp"
#include "common/views/user_settings.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold::transforms::records {

using boost::json::value;

// The verdicts from here to read_csv_column run the value through the record's reader and discard
// what was read, so they neither change the value nor fill in defaults.
Status read_widget_instance(const value& v) { return reads_as<WidgetInstance>(v); }
Status read_view_settings(const value& v) { return reads_as<ViewSettings>(v); }
Status read_document_window_type(const value& v) { return reads_as<DocumentWindowType>(v); }
Status read_performance_layout(const value& v) { return reads_as<PerformanceLayout>(v); }
Status read_cue_category_visibility(const value& v) { return reads_as<CueCategoryVisibility>(v); }
Status read_performance_cue_follow_mode(const value& v) { return reads_as<PerformanceCueFollowMode>(v); }
Status read_print_cue_options(const value& v) { return reads_as<PrintCueOptions>(v); }
Status read_csv_export_format(const value& v) { return reads_as<CsvExportFormat>(v); }
Status read_csv_visibility_option(const value& v) { return reads_as<CsvVisbilityOption>(v); }
Status read_csv_column(const value& v) { return reads_as<CsvColumn>(v); }

// Unlike the verdicts above, this hands back a new value written from the record that was read;
// the input stays as it was, and a failed read returns the reader's error instead.
TransformResult normalized_csv_export_settings(const value& v) { return normalized_as<CsvExportSettings>(v); }
TransformResult normalized_pdf_export_settings(const value& v) { return normalized_as<PdfExportSettings>(v); }

// Each call returns its own JSON value, so a caller may change the result without affecting later
// calls.
value default_user_settings_value() { return json::value_as(default_user_settings()); }
value default_view_settings_value() { return json::value_as(default_view_settings()); }
value default_performance_widgets_value() { return json::value_as(get_default_widgets()); }
// The value-initialised record supplies these defaults, so changing a field default in
// CsvExportSettings changes this result too.
value default_csv_export_settings_value() { return json::value_as(CsvExportSettings{}); }

}  // namespace wrenfold::transforms::records
