// TextIn: reads one value at a TextReader's position, by the record-reading rules.
//
// TextIn and ValueIn (value_in.hpp) have the same members, so one reader template serves JSON
// text and generic values alike (see record_codec.hpp, which builds whole records from a field
// table). Text-only behaviour lives here: a key repeated in one object fails with
// "duplicate field", an array longer than its record fails with "trailing characters", and an
// enumeration of the wrong shape fails with "expected value". Errors of a record, list or map
// get the reader's position when they leave it.
//
//   json::TextReader reader(text);
//   json::TextIn in(reader);
//   auto s = in.read_string();   // JsonResult<std::string>
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json/messages.hpp"
#include "common/json/record.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold::json {

class TextIn {
 public:
  explicit TextIn(TextReader& reader) : r_(&reader) {}
  static constexpr bool is_text = true;

  TextReader& reader() const { return *r_; }
  // An error about the value just read (positioned after it).
  JsonError fail_here(std::string message) const { return r_->error(std::move(message)); }

  JsonResult<std::string> read_string(std::string_view expected = "a string") const;
  JsonResult<bool> read_bool() const;
  JsonResult<Number> read_number(std::string_view expected) const;
  // True when a null stood here (and was read); false leaves the value unread.
  JsonResult<bool> read_null() const;
  JsonStatus skip() const { return r_->skip_value(); }
  JsonResult<boost::json::value> read_value() const { return r_->read_value(); }

  // element(TextIn) for each element.
  template <class Fn>
  JsonStatus read_seq(Fn&& element) const;
  // For each member: on_key(std::string key) right after the key (its errors sit there), then
  // on_value(TextIn). A repeated key is passed again.
  template <class KeyFn, class ValueFn>
  JsonStatus read_map(KeyFn&& on_key, ValueFn&& on_value) const;
  // field(std::size_t index, TextIn) for each given field; missing ones are settled by their
  // Presence. The record's object must already hold every default.
  template <class Fn>
  JsonStatus read_record(const RecordDecl& decl, Fn&& field) const;
  // The index of a variant without payload.
  JsonResult<std::size_t> read_unit_variant(VariantNames names) const;
  // payload(std::size_t index, TextIn) reads the wrapped record of the named variant.
  template <class Fn>
  JsonStatus read_newtype_variant(VariantNames names, Fn&& payload) const;
  // An enumeration whose variants may or may not carry data: is_unit(index) tells which.
  // on_variant(index, payload) gets no payload for a unit variant, the data's TextIn otherwise.
  template <class IsUnit, class Fn>
  JsonStatus read_mixed_variant(VariantNames names, IsUnit&& is_unit, Fn&& on_variant) const;
  // Tries each form(TextIn) -> JsonStatus in turn on the same value; the first that reads wins.
  template <class... Forms>
  JsonStatus read_untagged(std::string_view enum_name, Forms&&... forms) const;

 private:
  JsonResult<std::size_t> read_variant_name(VariantNames names) const;
  // Runs body, then the container's end check (as the container must be closed either way),
  // then positions an error that has none.
  template <class Body>
  JsonStatus within(bool array, Body&& body) const;

  TextReader* r_;
};

template <class Body>
JsonStatus TextIn::within(bool array, Body&& body) const {
  WF_TRY_VOID(r_->enter());
  r_->eat();
  JsonStatus inner = body();
  JsonStatus tail = array ? r_->end_array() : r_->end_object();
  r_->leave();
  if (!inner) return base::Err(r_->fix_position(std::move(inner).error()));
  if (!tail) return base::Err(r_->fix_position(std::move(tail).error()));
  return {};
}

template <class Fn>
JsonStatus TextIn::read_seq(Fn&& element) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c != '[') return base::Err(r_->invalid_type_here("a sequence"));
  return within(true, [&]() -> JsonStatus {
    bool first = true;
    for (;;) {
      WF_TRY(bool more, r_->next_element(first));
      if (!more) return {};
      WF_TRY_VOID(element(*this));
    }
  });
}

template <class KeyFn, class ValueFn>
JsonStatus TextIn::read_map(KeyFn&& on_key, ValueFn&& on_value) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c != '{') return base::Err(r_->invalid_type_here("a map"));
  return within(false, [&]() -> JsonStatus {
    bool first = true;
    for (;;) {
      WF_TRY(std::optional<std::string> key, r_->next_key(first));
      if (!key) return {};
      WF_TRY_VOID(on_key(std::move(*key)));
      WF_TRY_VOID(r_->read_colon());
      WF_TRY_VOID(on_value(*this));
    }
  });
}

template <class Fn>
JsonStatus TextIn::read_record(const RecordDecl& decl, Fn&& field) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  const std::size_t count = decl.fields.size();
  if (*c == '[' && !decl.object_only) {
    return within(true, [&]() -> JsonStatus {
      bool first = true;
      std::size_t i = 0;
      for (; i < count; ++i) {
        WF_TRY(bool more, r_->next_element(first));
        if (!more) break;
        WF_TRY_VOID(field(i, *this));
      }
      for (; i < count; ++i) {
        if (decl.fields[i].presence != Presence::defaulted) {
          return base::Err(JsonError{invalid_length(i, struct_with_elements(decl.name, count))});
        }
      }
      return {};
    });
  }
  if (*c == '{') {
    return within(false, [&]() -> JsonStatus {
      std::vector<bool> seen(count, false);
      bool first = true;
      for (;;) {
        WF_TRY(std::optional<std::string> key, r_->next_key(first));
        if (!key) break;
        std::size_t i = 0;
        while (i < count && decl.fields[i].key != *key) ++i;
        if (i < count && seen[i]) return base::Err(JsonError{duplicate_field(*key)});
        WF_TRY_VOID(r_->read_colon());
        if (i == count) {
          WF_TRY_VOID(r_->skip_value());
          continue;
        }
        seen[i] = true;
        WF_TRY_VOID(field(i, *this));
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (!seen[i] && decl.fields[i].presence == Presence::required) {
          return base::Err(JsonError{missing_field(decl.fields[i].key)});
        }
      }
      return {};
    });
  }
  return base::Err(r_->invalid_type_here("struct " + std::string(decl.name)));
}

template <class Fn>
JsonStatus TextIn::read_newtype_variant(VariantNames names, Fn&& payload) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c == '"') {
    WF_TRY_VOID(read_variant_name(names));
    return base::Err(r_->error("invalid type: unit variant, expected newtype variant"));
  }
  if (*c != '{') return base::Err(r_->peek_error("expected value"));
  WF_TRY_VOID(r_->enter());
  r_->eat();
  WF_TRY(std::size_t index, read_variant_name(names));
  WF_TRY_VOID(r_->read_colon());
  WF_TRY_VOID(payload(index, *this));
  auto end = r_->peek();
  if (!end) return base::Err(r_->error("EOF while parsing an object"));
  if (*end != '}') return base::Err(r_->error("expected value"));
  r_->eat();
  r_->leave();
  return {};
}

template <class IsUnit, class Fn>
JsonStatus TextIn::read_mixed_variant(VariantNames names, IsUnit&& is_unit, Fn&& on_variant) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c == '"') {
    WF_TRY(std::size_t index, read_variant_name(names));
    if (!is_unit(index)) return base::Err(r_->error("invalid type: unit variant, expected newtype variant"));
    return on_variant(index, std::optional<TextIn>{});
  }
  if (*c != '{') return base::Err(r_->peek_error("expected value"));
  WF_TRY_VOID(r_->enter());
  r_->eat();
  WF_TRY(std::size_t index, read_variant_name(names));
  WF_TRY_VOID(r_->read_colon());
  if (is_unit(index)) {
    auto v = r_->peek();
    if (!v) return base::Err(r_->peek_error("EOF while parsing a value"));
    if (*v != 'n') return base::Err(r_->invalid_type_here("unit"));
    WF_TRY_VOID(r_->read_literal("null"));
    WF_TRY_VOID(on_variant(index, std::optional<TextIn>{}));
  } else {
    WF_TRY_VOID(on_variant(index, std::optional<TextIn>{*this}));
  }
  auto end = r_->peek();
  if (!end) return base::Err(r_->error("EOF while parsing an object"));
  if (*end != '}') return base::Err(r_->error("expected value"));
  r_->eat();
  r_->leave();
  return {};
}

template <class... Forms>
JsonStatus TextIn::read_untagged(std::string_view enum_name, Forms&&... forms) const {
  const TextReader::Mark start = r_->mark();
  WF_TRY_VOID(r_->skip_value());  // a syntax error inside the value is the error
  const TextReader::Mark after = r_->mark();
  const bool matched = ([&] {
    r_->reset(start);
    return static_cast<bool>(forms(*this));
  }() || ...);
  if (matched) return {};
  r_->reset(after);
  return base::Err(JsonError{"data did not match any variant of untagged enum " + std::string(enum_name)});
}

}  // namespace wrenfold::json
