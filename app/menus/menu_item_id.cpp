/*
 * Turns menu item identifiers into colon-separated text and back, so that the text a menu event
 * carries can become a typed value again. Formatting visits the variant and writes a kind word
 * followed by the fields of that kind. Parsing splits at no more than the first two colons, picks
 * the alternative by the kind word and gives nothing when a part doesn't fit. Item names come from
 * two tables indexed by enum value, and the fields of a recent file go through the base64url pair
 * because both can hold colons.
 */
#include "app/menus/menu_item_id.hpp"

#include <array>

#include "common/unicode/utf8.hpp"

namespace wrenfold::menus {

namespace {

// The position of a name is its enum value: "Quit" at index 3 stands for GlobalMenuItemId::Quit.
// find_name casts the index straight back, so the order here must follow the enum.
constexpr std::array<std::string_view, kGlobalMenuItemCount> kGlobalNames = {
    "Acknowledgements", "Update", "Website", "Quit", "Documentation", "Close", "CloseWindows", "New", "Open"};

// Kept in the order of DocumentMenuItemId. "New", "Open" and "Close" are in both tables, so a name
// means something only together with its kind word.
constexpr std::array<std::string_view, kDocumentMenuItemCount> kDocumentNames = {
    "New",       "Open",          "ConnectColab",      "Close", "Import", "Settings",
    "Save",      "SaveAs",        "ExportTable",       "ExportPDF", "OpenWidgetsWindow", "GoToCue",
    "Find",      "ZoomIn",        "ZoomOut",           "SelectAll", "ClearCueSelection", "Undo",
    "Redo",      "RenumberCues",  "EditPerformanceLayout", "ToggleEditPerformanceMode", "AboutShowFile", "Merge"};

// The position of a character is its six-bit value; the encoder indexes this string and the
// decoder searches it.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Enum>(i);
  return std::nullopt;
}

// One or more digits after an optional "+", at most 255; leading zeros allowed.
std::optional<std::uint8_t> parse_category_number(std::string_view text) {
  // Just one sign is dropped: "+" alone then fails as empty, and "++1" fails on the second sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
    // Tested after each digit, so the value never grows past 255 * 10 + 9 = 2559 and can't
    // overflow, however long the text is. "007" gives 7 and "256" gives nothing.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<std::string> decode_text_field(std::string_view field) {
  auto bytes = base64url_decode(field);
  // Decoding can produce any bytes, so a field that decodes well is still refused when the result
  // isn't UTF-8, such as a lone 0xFF.
  if (!bytes || !unicode::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

std::string_view global_menu_item_name(GlobalMenuItemId item) { return kGlobalNames.at(std::size_t(item)); }
std::string_view document_menu_item_name(DocumentMenuItemId item) { return kDocumentNames.at(std::size_t(item)); }

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // The exact unpadded length: 1 byte takes 2 characters, 2 bytes take 3, and 3 bytes take 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to uint8_t comes first because char may be signed; a byte above 0x7F would
    // otherwise spread ones over the higher bits of the group.
    std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                          std::uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One byte left gives two characters and two bytes give three, with the unused low bits zero:
  // "M" (0x4D) becomes "TQ".
  if (rest > 0) {
    std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    if (rest == 2) out += kAlphabet[(group >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  // Bits read but not yet written out: 6, 4, 2 or 0 after each character. "TQ" ends with four zero
  // bits left and decodes to "M"; "TR" would end with 0001 and is refused.
  int count = 0;
  for (char c : text) {
    auto index = kAlphabet.find(c);
    if (index == std::string_view::npos) return std::nullopt;
    // Older bits fall off the top in a long text, which does no harm because no more than the
    // lowest 12 are still needed.
    bits = bits << 6 | std::uint32_t(index);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // Left-over bits of the last character must be zero, so every byte string has one text.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

std::string format_menu_item_id(const MenuItemId& id) {
  // Needs one overload for each alternative of MenuItemId; std::visit doesn't compile if one is
  // left out.
  struct Writer {
    std::string operator()(const GlobalItem& g) const { return "Global:" + std::string(global_menu_item_name(g.item)); }
    std::string operator()(const DocumentItem& d) const {
      // The label can stay as it is, colons included, because it comes last and the parser takes
      // everything after the second colon.
      return "Document:" + std::string(document_menu_item_name(d.item)) + ":" + d.window_label;
    }
    std::string operator()(const AddCueItem& a) const {
      return "AddCue:" + std::to_string(a.category) + ":" + a.window_label;
    }
    std::string operator()(const RenumberCuesInCategoryItem& r) const {
      return "RenumberCuesInCategory:" + std::to_string(r.category) + ":" + r.window_label;
    }
    std::string operator()(const DocumentationItem& d) const { return "Documentation:Find:" + d.window_label; }
    std::string operator()(const RecentFileItem& r) const {
      // The label is not the last field here, so a plain "Document:1-Pdf" would be cut at its own
      // colon. The base64url alphabet has no colon.
      return "RecentFile:" + base64url_encode(r.window_label) + ":" + base64url_encode(r.path);
    }
  };
  return std::visit(Writer{}, id);
}

std::optional<MenuItemId> parse_menu_item_id(std::string_view text) {
  // At most three parts: the third is everything after the second colon.
  std::string_view kind = text, second, third;
  bool has_second = false, has_third = false;
  // "Document:Save:Document:1-Pdf" splits into "Document", "Save" and "Document:1-Pdf".
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    kind = text.substr(0, colon);
    second = text.substr(colon + 1);
    has_second = true;
    if (auto next = second.find(':'); next != std::string_view::npos) {
      third = second.substr(next + 1);
      second = second.substr(0, next);
      has_third = true;
    }
  }
  if (!has_second) return std::nullopt;
  if (kind == "Global") {
    auto item = find_name<GlobalMenuItemId>(kGlobalNames, second);
    if (!item) return std::nullopt;
    return GlobalItem{*item};
  }
  // The kinds below need a third part, though it may be empty: "AddCue:1:" gives an empty label.
  // "RecentFile:Empty" ends here for lack of a second colon.
  if (!has_third) return std::nullopt;
  std::string label(third);
  if (kind == "Document") {
    auto item = find_name<DocumentMenuItemId>(kDocumentNames, second);
    if (!item) return std::nullopt;
    return DocumentItem{*item, std::move(label)};
  }
  if (kind == "AddCue" || kind == "RenumberCuesInCategory") {
    auto number = parse_category_number(second);
    if (!number) return std::nullopt;
    if (kind == "AddCue") return AddCueItem{*number, std::move(label)};
    return RenumberCuesInCategoryItem{*number, std::move(label)};
  }
  if (kind == "Documentation") {
    if (second != "Find") return std::nullopt;
    return DocumentationItem{DocumentationMenuItemId::Find, std::move(label)};
  }
  if (kind == "RecentFile") {
    auto window = decode_text_field(second);
    auto path = decode_text_field(third);
    if (!window || !path) return std::nullopt;
    return RecentFileItem{std::move(*window), std::move(*path)};
  }
  return std::nullopt;
}

}  // namespace wrenfold::menus
