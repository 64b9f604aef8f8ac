/*
 * Turns window labels into values and back, as plain text and as JSON, with one table of names for
 * each enum. Parsing looks for the document prefix first and for a global name after that, and the
 * lookups of a window's document number build on that parse. The collaboration label has its own
 * writer and reader beside the parser, and document_number_of_any_window tries that reader first.
 * Nothing here keeps state, and text that cannot be parsed comes back as an error message.
 */
#include "common/window_labels/window_labels.hpp"

#include <limits>

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<DocumentWindowType> {
  // The order must follow the enumerators: the text parser casts a position in this table straight
  // to the enum, so "OscLog" at position 2 becomes the enumerator with value 2.
  static constexpr std::string_view names[] = {"Pdf", "Widgets", "OscLog", "OutgoingOscLog"};
};
template <>
struct EnumTraits<GlobalWindowLabels> {
  static constexpr std::string_view names[] = {"Welcome", "Acknowledgements", "Update", "Documentation",
                                               "MobileMain"};
};
template <>
struct RecordTraits<DocumentWindowLabelStruct> {
  static constexpr std::string_view name = "DocumentWindowLabelStruct";
  static constexpr auto fields = std::make_tuple(required("document_number", &DocumentWindowLabelStruct::document_number),
                                                 required("window_type", &DocumentWindowLabelStruct::window_type));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(DocumentWindowType)
WF_JSON_ENUM(GlobalWindowLabels)
WF_JSON_RECORD(DocumentWindowLabelStruct)

namespace {

// Indexed by the variant's index() when writing and matched by position when reading, so the order
// must be that of the alternatives in AllWindowLabels.
constexpr std::string_view kLabelKinds[] = {"Global", "Document"};
constexpr std::string_view kPrefix = "Document:";
constexpr std::string_view kCollaborationPrefix = "Collaboration:";

// One body for both JSON inputs, text and parsed value. The payload is read into a local first, so
// `out` keeps its old label when the payload fails.
template <class In>
json::JsonStatus read_label(In in, AllWindowLabels& out) {
  return in.read_newtype_variant(kLabelKinds, [&](std::size_t index, In payload) -> json::JsonStatus {
    if (index == 0) {
      GlobalWindowLabels g{};
      WF_TRY_VOID(json::read_as(payload, g));
      out.label = g;
    } else {
      DocumentWindowLabelStruct d;
      WF_TRY_VOID(json::read_as(payload, d));
      out.label = d;
    }
    return {};
  });
}

// A signed 32-bit decimal: optional sign, then digits only.
base::Result<std::int32_t, std::string> parse_i32(std::string_view s) {
  if (s.empty()) return base::Err(std::string("cannot parse integer from empty string"));
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
    // A lone sign is reported as a bad digit, not as an empty number.
    if (s.size() == 1) return base::Err(std::string("invalid digit found in string"));
  }
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return base::Err(std::string("invalid digit found in string"));
    // Once the value has passed the limit it stops growing, which keeps the 64-bit sum from
    // overflowing on long input. The loop still runs on, so a bad digit later in the text wins
    // over the range error.
    if (!overflow) value = value * 10 + (s[i] - '0');
    // The limit is 2147483648, one above the largest value, because that magnitude is valid after
    // a minus sign. Without a sign it is caught by the check after the loop.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) overflow = true;
  }
  if (negative) value = -value;
  if (overflow || value > std::numeric_limits<std::int32_t>::max())
    return base::Err(std::string(negative ? "number too small to fit in target type" : "number too large to fit in target type"));
  if (value < std::numeric_limits<std::int32_t>::min()) return base::Err(std::string("number too small to fit in target type"));
  return static_cast<std::int32_t>(value);
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, AllWindowLabels& out) { return read_label(in, out); }
json::JsonStatus read_json(json::ValueIn in, AllWindowLabels& out) { return read_label(in, out); }

void write_json(json::JsonWriter& w, const AllWindowLabels& v) {
  w.begin_object();
  w.key(kLabelKinds[v.label.index()]);
  std::visit([&](const auto& l) { json::write_as(w, l); }, v.label);
  w.end_object();
}

boost::json::value to_json_value(const AllWindowLabels& v) {
  boost::json::object o;
  o.emplace(kLabelKinds[v.label.index()], std::visit([](const auto& l) { return json::value_as(l); }, v.label));
  return boost::json::value(std::move(o));
}

std::string_view document_window_type_text(DocumentWindowType type) { return json::enum_name(type); }
std::string_view global_window_label_text(GlobalWindowLabels label) { return json::enum_name(label); }

std::string document_window_label_text(const DocumentWindowLabelStruct& label) {
  return std::string(kPrefix) + std::to_string(label.document_number) + "-" +
         std::string(document_window_type_text(label.window_type));
}

std::string pdf_window_label(std::int32_t document_number) {
  return document_window_label_text({document_number, DocumentWindowType::Pdf});
}

std::string window_label_text(const AllWindowLabels& label) {
  if (const auto* g = std::get_if<GlobalWindowLabels>(&label.label)) return std::string(global_window_label_text(*g));
  return document_window_label_text(std::get<DocumentWindowLabelStruct>(label.label));
}

base::Result<DocumentWindowLabelStruct, std::string> parse_document_window_label(std::string_view text) {
  if (text.size() < kPrefix.size() || text.substr(0, kPrefix.size()) != kPrefix) {
    return base::Err(std::string("Missing `Document:` prefix"));
  }
  const std::string_view rest = text.substr(kPrefix.size());
  // The first hyphen splits number from type, so a minus sign can never be part of the number
  // here. With no hyphen, the substr below takes the whole rest.
  const std::size_t hyphen = rest.find('-');
  auto number = parse_i32(rest.substr(0, hyphen));
  if (!number) return base::Err("Failed to parse the document number: " + number.error());
  if (hyphen == std::string_view::npos) return base::Err(std::string("Invalid document window label format"));
  const std::string_view type = rest.substr(hyphen + 1);
  for (std::size_t i = 0; i < std::size(json::EnumTraits<DocumentWindowType>::names); ++i) {
    if (json::EnumTraits<DocumentWindowType>::names[i] == type) {
      return DocumentWindowLabelStruct{*number, static_cast<DocumentWindowType>(i)};
    }
  }
  return base::Err(std::string("Failed to parse the document type: Matching variant not found"));
}

base::Result<AllWindowLabels, std::string> parse_window_label(std::string_view text) {
  // The prefix settles the matter: from here on the document parser's own error is returned, and
  // the global names are not tried.
  if (text.size() >= kPrefix.size() && text.substr(0, kPrefix.size()) == kPrefix) {
    auto document = parse_document_window_label(text);
    if (!document) return document.failure();
    return AllWindowLabels{*document};
  }
  for (std::size_t i = 0; i < std::size(json::EnumTraits<GlobalWindowLabels>::names); ++i) {
    if (json::EnumTraits<GlobalWindowLabels>::names[i] == text) {
      return AllWindowLabels{static_cast<GlobalWindowLabels>(i)};
    }
  }
  return base::Err("Unknown window label: " + std::string(text));
}

base::Result<std::int32_t, std::string> document_number_of_window(std::string_view label) {
  auto parsed = parse_window_label(label);
  if (!parsed) return parsed.failure();
  if (const auto* d = std::get_if<DocumentWindowLabelStruct>(&parsed->label)) return d->document_number;
  // MobileMain is the one global window tied to a document, and that document is number 1.
  if (std::get<GlobalWindowLabels>(parsed->label) == GlobalWindowLabels::MobileMain) return 1;
  return base::Err(std::string(kNoAssociatedDocument));
}

std::string collaboration_window_label(std::int32_t document_number) {
  return std::string(kCollaborationPrefix) + std::to_string(document_number);
}

std::optional<std::int32_t> collaboration_window_document(std::string_view label) {
  // substr shortens itself to the text it has, so a label shorter than the prefix simply compares
  // unequal.
  if (label.substr(0, kCollaborationPrefix.size()) != kCollaborationPrefix) return std::nullopt;
  auto number = parse_i32(label.substr(kCollaborationPrefix.size()));
  // Only the text collaboration_window_label writes.
  if (!number || collaboration_window_label(*number) != label) return std::nullopt;
  return *number;
}

base::Result<std::int32_t, std::string> document_number_of_any_window(std::string_view label) {
  if (auto number = collaboration_window_document(label)) return *number;
  return document_number_of_window(label);
}

}  // namespace wrenfold
