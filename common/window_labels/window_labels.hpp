// Window labels: the text that names every window ("Welcome", "Document:3-OscLog") and its
// record form ({"Global":"Welcome"}, {"Document":{"document_number":3,"window_type":"OscLog"}}).
//
//   auto label = parse_window_label("Document:3-OscLog");   // Result<AllWindowLabels, std::string>
//   window_label_text(*label);                              // "Document:3-OscLog"
//   document_number_of_window("MobileMain");                 // 1
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// The document windows that labels name and show files remember. A document's collaboration
// window is none of them: it has a label of its own (below).
enum class DocumentWindowType : std::uint8_t { Pdf, Widgets, OscLog, OutgoingOscLog };
enum class GlobalWindowLabels : std::uint8_t { Welcome, Acknowledgements, Update, Documentation, MobileMain };

struct DocumentWindowLabelStruct {
  std::int32_t document_number = 0;
  DocumentWindowType window_type = DocumentWindowType::Pdf;
  friend bool operator==(const DocumentWindowLabelStruct&, const DocumentWindowLabelStruct&) = default;
};

struct AllWindowLabels {
  std::variant<GlobalWindowLabels, DocumentWindowLabelStruct> label;
  friend bool operator==(const AllWindowLabels&, const AllWindowLabels&) = default;
};

WF_JSON_DECLARE(DocumentWindowType)
WF_JSON_DECLARE(GlobalWindowLabels)
WF_JSON_DECLARE(DocumentWindowLabelStruct)
WF_JSON_DECLARE(AllWindowLabels)

std::string_view document_window_type_text(DocumentWindowType type);
std::string_view global_window_label_text(GlobalWindowLabels label);
std::string document_window_label_text(const DocumentWindowLabelStruct& label);
std::string pdf_window_label(std::int32_t document_number);  // "Document:{n}-Pdf"
std::string window_label_text(const AllWindowLabels& label);

// A document window's label; errors: "Missing `Document:` prefix", "Invalid document window
// label format", "Failed to parse the document number: {reason}", "Failed to parse the document
// type: Matching variant not found".
base::Result<DocumentWindowLabelStruct, std::string> parse_document_window_label(std::string_view text);
// Any label; also "Unknown window label: {text}".
base::Result<AllWindowLabels, std::string> parse_window_label(std::string_view text);

// A document's collaboration window, "Collaboration:{n}": outside the window label parser and
// the show file's window states, so no show stores or reopens it; it belongs to document n all
// the same.
std::string collaboration_window_label(std::int32_t document_number);
// The document of a collaboration window's label; none for any other text.
std::optional<std::int32_t> collaboration_window_document(std::string_view label);

inline constexpr std::string_view kNoAssociatedDocument = "Window does not have an associated document ID";
// The document a window belongs to: its number, 1 for MobileMain; other global windows fail
// with kNoAssociatedDocument, unparsable labels with the parse error.
base::Result<std::int32_t, std::string> document_number_of_window(std::string_view label);
// As above, the collaboration window included: the document whose windows hear its events.
base::Result<std::int32_t, std::string> document_number_of_any_window(std::string_view label);

}  // namespace wrenfold
