/*
 * Appends JSON tokens to the caller's string, with one flag deciding where commas go. Values and
 * opening brackets first pass through separate(), which writes a comma if an item precedes them;
 * opening brackets and keys then clear the flag, and closing brackets set it. The writer doesn't
 * check nesting, so callers must pair begin and end calls and follow each key with one value.
 */
#include "common/json/json_writer.hpp"

#include <cmath>
#include <limits>

#include <boost/json/value.hpp>

#include "common/json/number_text.hpp"

namespace wrenfold::json {
namespace {

// JSON has no spelling for NaN or infinity. lowest() is needed for the negative side, because
// min() of a floating type is its smallest positive normal value.
template <class F>
F writable(F v) {
  if (std::isnan(v)) return F(0);
  if (std::isinf(v)) return v > 0 ? std::numeric_limits<F>::max() : std::numeric_limits<F>::lowest();
  return v;
}

}  // namespace

void JsonWriter::separate() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::boolean(bool v) {
  separate();
  out_ += v ? "true" : "false";
}

void JsonWriter::string(std::string_view v) {
  static constexpr char kHex[] = "0123456789abcdef";
  separate();
  out_ += '"';
  std::size_t plain = 0;  // start of the run of characters that need no escape
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Unsigned, because UTF-8 bytes from 0x80 up could be negative as plain char and be taken for
    // control characters.
    const auto c = static_cast<unsigned char>(v[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(v.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(v.substr(plain));
  out_ += '"';
}

void JsonWriter::u64(std::uint64_t v) {
  separate();
  out_ += std::to_string(v);
}

void JsonWriter::i64(std::int64_t v) {
  separate();
  out_ += std::to_string(v);
}

void JsonWriter::f32(float v) {
  separate();
  out_ += shortest_f32_text(writable(v));
}

void JsonWriter::f64(double v) {
  separate();
  out_ += shortest_f64_text(writable(v));
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  need_comma_ = false;
}

void JsonWriter::key(std::string_view k) {
  string(k);
  out_ += ':';
  // string() has just set the flag; without clearing it, the value would come out as "x":,1.
  need_comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  // One flag serves all depths: whatever the container held, its parent now has a finished item.
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  need_comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  need_comma_ = true;
}

void JsonWriter::value(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null: null(); return;
    case boost::json::kind::bool_: boolean(v.get_bool()); return;
    case boost::json::kind::int64: i64(v.get_int64()); return;
    case boost::json::kind::uint64: u64(v.get_uint64()); return;
    case boost::json::kind::double_:
      f64(v.get_double());
      return;
    case boost::json::kind::string: {
      const auto& s = v.get_string();
      string(std::string_view(s.data(), s.size()));
      return;
    }
    case boost::json::kind::array:
      begin_array();
      for (const auto& item : v.get_array()) value(item);
      end_array();
      return;
    case boost::json::kind::object:
      begin_object();
      // Recursion goes as deep as the value is nested.
      for (const auto& member : v.get_object()) {
        key(std::string_view(member.key().data(), member.key().size()));
        value(member.value());
      }
      end_object();
      return;
  }
}

std::string to_compact_text(const boost::json::value& v) {
  std::string out;
  JsonWriter(out).value(v);
  return out;
}

}  // namespace wrenfold::json
