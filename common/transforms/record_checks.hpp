// The show records' readers as the transforms use them: does a JSON value read as the record
// type, and if not, the reader's description of the first mismatch. Only verdicts and the
// records' default values cross this line; the readers themselves are the show model's.
#pragma once

#include <boost/json/value.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms::records {

Status read_cue_state(const boost::json::value& value);
Status read_cue_category(const boost::json::value& value);
Status read_timer_definition(const boost::json::value& value);
Status read_network_destination(const boost::json::value& value);
Status read_show_file_settings(const boost::json::value& value);
Status read_cue_extensions(const boost::json::value& value);  // an array of CueExtensionData
Status read_warning_types(const boost::json::value& value);   // an array of WarningType
Status read_warning_type(const boost::json::value& value);
Status read_widget_instance(const boost::json::value& value);
Status read_view_settings(const boost::json::value& value);
Status read_document_window_type(const boost::json::value& value);
Status read_performance_layout(const boost::json::value& value);
Status read_cue_category_visibility(const boost::json::value& value);
Status read_performance_cue_follow_mode(const boost::json::value& value);
Status read_print_cue_options(const boost::json::value& value);
Status read_csv_export_format(const boost::json::value& value);
Status read_csv_visibility_option(const boost::json::value& value);
Status read_csv_column(const boost::json::value& value);

// A user's `csvExportSettings` read tolerantly (the older two-field layout too) and written back in
// the current object form; the reader's reason when it does not read.
TransformResult normalized_csv_export_settings(const boost::json::value& value);
// A `pdfExportSettings` value written back in its record form, or nothing when it does not read.
TransformResult normalized_pdf_export_settings(const boost::json::value& value);

// Defaults, in their JSON forms.
boost::json::value default_user_settings_value();  // an empty object when it cannot be made
boost::json::value default_view_settings_value();
boost::json::value default_performance_widgets_value();  // the widgets array of the default layout
boost::json::value default_csv_export_settings_value();

}  // namespace wrenfold::transforms::records
