// JsonWriter: appends compact JSON text (no spaces, no line breaks) to a string.
//
//   std::string out;
//   JsonWriter w(out);
//   w.begin_object(); w.key("x"); w.f32(0.1f); w.key("page"); w.u64(3); w.end_object();
//   // out == {"x":0.1,"page":3}
//
// Commas are placed by the writer. Strings are escaped the standard way (quotation mark,
// backslash, control characters; everything else as UTF-8). f32/f64 write the shortest digits
// that read back as the same float, with ".0" on integral values (number_text.hpp); a value the
// readers would refuse is never written: NaN is written as 0.0 and an infinity as the largest
// finite value of its sign. value() writes a generic JSON value by the same rules, keys in the
// object's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace wrenfold::json {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void null();
  void boolean(bool v);
  void string(std::string_view v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f32(float v);
  void f64(double v);
  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();
  void value(const boost::json::value& v);

 private:
  void separate();
  std::string& out_;
  bool need_comma_ = false;
};

// The compact text of a generic value.
std::string to_compact_text(const boost::json::value& v);

}  // namespace wrenfold::json
