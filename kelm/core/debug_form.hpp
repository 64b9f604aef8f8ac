// DebugForm: the debug text of an engine record, built once as a small tree and written either
// on one line or in the alternate form with one field per line.
//
//   kelm::DebugForm f = kelm::DebugForm::record("TreeID", {{"peer", kelm::DebugForm::atom("1")},
//                                                            {"counter", kelm::DebugForm::atom("2")}});
//   f.plain();    // TreeID { peer: 1, counter: 2 }
//   f.pretty();   // TreeID {\n    peer: 1,\n    counter: 2,\n}
//
// Records print their name and named fields in braces, payload variants their name and the
// payload in parentheses, unit variants their bare name, sequences in brackets, maps in braces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kelm {

class DebugForm {
 public:
  using Field = std::pair<std::string, DebugForm>;

  static DebugForm atom(std::string text);
  static DebugForm record(std::string name, std::vector<Field> fields);
  static DebugForm tuple(std::string name, std::vector<DebugForm> items);
  static DebugForm list(std::vector<DebugForm> items);
  // {key: value, …}
  static DebugForm map(std::vector<std::pair<DebugForm, DebugForm>> entries);
  static DebugForm number(std::int64_t n) { return atom(std::to_string(n)); }
  static DebugForm unsigned_number(std::uint64_t n) { return atom(std::to_string(n)); }
  static DebugForm boolean(bool b) { return atom(b ? "true" : "false"); }
  static DebugForm quoted(std::string_view text);
  // A byte sequence as its decimal bytes in brackets: [127, 128].
  static DebugForm bytes(std::span<const std::uint8_t> bytes);
  static DebugForm some(DebugForm inner) { return tuple("Some", {std::move(inner)}); }
  static DebugForm none() { return atom("None"); }
  template <class T, class F>
  static DebugForm optional(const std::optional<T>& v, F&& form) {
    return v ? some(form(*v)) : none();
  }

  std::string plain() const;
  std::string pretty() const;

 private:
  enum class Kind : std::uint8_t { Atom, Record, Tuple, List, Map };
  void write(std::string& out, bool pretty, int indent) const;

  Kind kind_ = Kind::Atom;
  std::string text_;  // the atom, or the name
  std::vector<Field> fields_;     // Record
  std::vector<DebugForm> items_;  // Tuple, List; Map: key, value, key, value, …
};

}  // namespace kelm
