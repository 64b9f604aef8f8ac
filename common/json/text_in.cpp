/*
 * Reads scalars and payload-free enumeration variants by looking at the next byte first and only
 * then letting the shared TextReader consume the token. A byte that starts another kind of value
 * becomes an error, except in read_null(), which leaves it for the caller's next read. The methods
 * can be const because they move the reader behind the pointer, not the TextIn.
 */
#include "common/json/text_in.hpp"

namespace wrenfold::json {

JsonResult<std::string> TextIn::read_string(std::string_view expected) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c != '"') return base::Err(r_->invalid_type_here(expected));
  return r_->read_string_token();
}

JsonResult<bool> TextIn::read_bool() const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c == 't') {
    WF_TRY_VOID(r_->read_literal("true"));
    return true;
  }
  if (*c == 'f') {
    WF_TRY_VOID(r_->read_literal("false"));
    return false;
  }
  return base::Err(r_->invalid_type_here("a boolean"));
}

JsonResult<Number> TextIn::read_number(std::string_view expected) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  // read_number_token() takes its first byte without a bounds check, so it may be called only once
  // a sign or digit has been seen.
  if (*c == '-' || (*c >= '0' && *c <= '9')) return r_->read_number_token();
  return base::Err(r_->invalid_type_here(expected));
}

JsonResult<bool> TextIn::read_null() const {
  auto c = r_->peek();
  // The end of the text also counts as "no null"; the read that follows reports it.
  if (!c || *c != 'n') return false;
  WF_TRY_VOID(r_->read_literal("null"));
  return true;
}

JsonResult<std::size_t> TextIn::read_variant_name(VariantNames names) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c != '"') return base::Err(r_->invalid_type_here("variant identifier"));
  WF_TRY(std::string name, r_->read_string_token());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  // The name is already consumed, so the error sits just after its closing quote.
  return base::Err(r_->error(unknown_variant(name, names)));
}

// Accepts both spellings of a variant without data: "name" and {"name":null}.
JsonResult<std::size_t> TextIn::read_unit_variant(VariantNames names) const {
  auto c = r_->peek();
  if (!c) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*c == '"') return read_variant_name(names);
  if (*c != '{') return base::Err(r_->peek_error("expected value"));
  // Comes before the brace is eaten, so a depth error names the brace itself.
  WF_TRY_VOID(r_->enter());
  r_->eat();
  WF_TRY(std::size_t index, read_variant_name(names));
  WF_TRY_VOID(r_->read_colon());
  auto v = r_->peek();
  if (!v) return base::Err(r_->peek_error("EOF while parsing a value"));
  if (*v != 'n') return base::Err(r_->invalid_type_here("unit"));
  WF_TRY_VOID(r_->read_literal("null"));
  auto end = r_->peek();
  if (!end) return base::Err(r_->error("EOF while parsing an object"));
  if (*end != '}') return base::Err(r_->error("expected value"));
  r_->eat();
  // Pairs with enter(); without it, each variant in a long list would use up one nesting level.
  r_->leave();
  return index;
}

}  // namespace wrenfold::json
