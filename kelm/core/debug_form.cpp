/*
 * Builds a debug tree from atoms, named records, tuples, lists and maps, and renders it as text.
 * The static builders tag a node with its kind and move the children into it; plain and pretty
 * then run the same recursive write over the finished tree, appending to one string. The indent
 * argument carries the depth and shows only in the pretty form, where each child starts a new
 * line.
 */
#include "kelm/core/debug_form.hpp"

#include "kelm/core/internal_string.hpp"

namespace kelm {
namespace {

// Indents by four spaces per level, so a child at depth 2 starts after 8 spaces.
void newline(std::string& out, int indent) {
  out += '\n';
  out.append(std::size_t(indent) * 4, ' ');
}

}  // namespace

DebugForm DebugForm::atom(std::string text) {
  DebugForm f;
  f.text_ = std::move(text);
  return f;
}

DebugForm DebugForm::record(std::string name, std::vector<Field> fields) {
  DebugForm f;
  f.kind_ = Kind::Record;
  f.text_ = std::move(name);
  f.fields_ = std::move(fields);
  return f;
}

DebugForm DebugForm::tuple(std::string name, std::vector<DebugForm> items) {
  DebugForm f;
  f.kind_ = Kind::Tuple;
  f.text_ = std::move(name);
  f.items_ = std::move(items);
  return f;
}

DebugForm DebugForm::list(std::vector<DebugForm> items) {
  DebugForm f;
  f.kind_ = Kind::List;
  f.items_ = std::move(items);
  return f;
}

DebugForm DebugForm::map(std::vector<std::pair<DebugForm, DebugForm>> entries) {
  DebugForm f;
  f.kind_ = Kind::Map;
  // Pairs are flattened, so keys sit at even indices of items_ with each value right after its
  // key; write relies on this when it steps by two.
  for (auto& [key, value] : entries) {
    f.items_.push_back(std::move(key));
    f.items_.push_back(std::move(value));
  }
  return f;
}

DebugForm DebugForm::quoted(std::string_view text) { return atom(debug_quoted(text)); }

DebugForm DebugForm::bytes(std::span<const std::uint8_t> bytes) {
  std::vector<DebugForm> items;
  items.reserve(bytes.size());
  for (std::uint8_t b : bytes) items.push_back(unsigned_number(b));
  return list(std::move(items));
}

std::string DebugForm::plain() const {
  std::string out;
  write(out, false, 0);
  return out;
}

std::string DebugForm::pretty() const {
  std::string out;
  write(out, true, 0);
  return out;
}

void DebugForm::write(std::string& out, bool pretty, int indent) const {
  switch (kind_) {
    case Kind::Atom: out += text_; return;
    case Kind::Record: {
      out += text_;
      // A record without fields is just its name, with no braces in either form.
      if (fields_.empty()) return;
      out += pretty ? " {" : " { ";
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        // The plain form puts a comma before each field but the first; the pretty form puts one
        // after each field, the last included.
        if (pretty) {
          newline(out, indent + 1);
        } else if (i) {
          out += ", ";
        }
        out += fields_[i].first + ": ";
        fields_[i].second.write(out, pretty, indent + 1);
        if (pretty) out += ',';
      }
      if (pretty) {
        newline(out, indent);
        out += '}';
      } else {
        out += " }";
      }
      return;
    }
    case Kind::Map: {
      out += '{';
      for (std::size_t i = 0; i + 1 < items_.size(); i += 2) {
        if (pretty) {
          newline(out, indent + 1);
        } else if (i) {
          out += ", ";
        }
        items_[i].write(out, pretty, indent + 1);
        out += ": ";
        items_[i + 1].write(out, pretty, indent + 1);
        if (pretty) out += ',';
      }
      // An empty map stays {} in the pretty form too.
      if (pretty && !items_.empty()) newline(out, indent);
      out += '}';
      return;
    }
    case Kind::Tuple:
    case Kind::List: {
      const bool is_list = kind_ == Kind::List;
      // Unlike a record without fields, a tuple without items keeps its brackets and prints as
      // name().
      out += is_list ? "[" : text_ + "(";
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (pretty) {
          newline(out, indent + 1);
        } else if (i) {
          out += ", ";
        }
        items_[i].write(out, pretty, indent + 1);
        if (pretty) out += ',';
      }
      if (pretty && !items_.empty()) newline(out, indent);
      out += is_list ? "]" : ")";
      return;
    }
  }
}

}  // namespace kelm
