#include "app/osc/codec/osc_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "common/unicode/utf8.hpp"

namespace wrenfold::osc {
namespace {

template <class T>
std::string fixed_text(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, r.ptr);
}

std::string join_args(const std::vector<OscArg>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += osc_argument_text(args[i]);
  }
  return out;
}

}  // namespace

std::string float_text(float value) { return fixed_text(value); }
std::string double_text(double value) { return fixed_text(value); }

std::string char_text(const OscChar& c) {
  std::uint32_t code = c.code;
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  std::string out;
  unicode::append_utf8(out, static_cast<char32_t>(code));
  return out;
}

std::string osc_argument_text(const OscArg& arg) {
  return std::visit(
      Overload{[](std::int32_t v) { return std::to_string(v); }, [](float v) { return float_text(v); },
               [](const std::string& s) { return s; },
               [](const OscBlob& b) { return "Blob(" + std::to_string(b.bytes.size()) + " bytes)"; },
               [](const OscTime& t) {
                 return "Time(seconds: " + std::to_string(t.seconds) + ", fraction: " + std::to_string(t.fraction) +
                        ")";
               },
               [](std::int64_t v) { return std::to_string(v); }, [](double v) { return double_text(v); },
               [](const OscChar& c) { return char_text(c); },
               [](const OscColor& c) {
                 return "Color(red: " + std::to_string(c.red) + ", green: " + std::to_string(c.green) +
                        ", blue: " + std::to_string(c.blue) + ", alpha: " + std::to_string(c.alpha) + ")";
               },
               [](const OscMidi& m) {
                 return "MIDI(port: " + std::to_string(m.port) + ", status: " + std::to_string(m.status) +
                        ", data1: " + std::to_string(m.data1) + ", data2: " + std::to_string(m.data2) + ")";
               },
               [](bool b) { return std::string(b ? "true" : "false"); },
               [](const OscArray& a) { return "Array([" + join_args(a.items) + "])"; },
               [](const OscNil&) { return std::string("Nil"); }, [](const OscInf&) { return std::string("Inf"); }},
      arg.value);
}

std::string osc_message_text(const OscMessage& message) {
  if (message.args.empty()) return message.address;
  return message.address + " " + join_args(message.args);
}

}  // namespace wrenfold::osc
