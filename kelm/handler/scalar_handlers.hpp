// TextHandler, CounterHandler and UnknownHandler: the handlers whose content is one value.
//
//   kelm::TextHandler title;                                // detached
//   WF_TRY_VOID(title.insert(nullptr, 0, "Act 1"));
//   kelm::CounterHandler count;
//   WF_TRY_VOID(count.increment(nullptr, 2.5));
//   count.get_value();                                      // Double(2.5)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelm/handler/handler_base.hpp"
#include "kelm/handler/text_delta_item.hpp"

namespace kelm {

class RichtextState;

class TextHandler : public HandlerBase<std::string> {
 public:
  TextHandler();
  explicit TextHandler(AttachedRef ref);

  // pos counts Unicode scalar values; OutOfBound beyond the text's length.
  base::Result<void, KelmError> insert(Transaction* txn, std::uint64_t pos, std::string_view text);
  // Inserts text that is to carry exactly the given styles, and answers the style changes it
  // still needs: (key, value) for a given style the text does not inherit at pos with that
  // value, (key, null) for an inherited style the attributes do not name. Records the insert
  // only; apply_delta marks. MisuseDetachedContainer on a detached text.
  base::Result<std::vector<std::pair<std::string, KelmValue>>, KelmError> insert_with_attributes(
      Transaction* txn, std::uint64_t pos, std::string_view text, const TextAttributes& attributes);
  // Applies a delta from position 0; inserted text carries exactly the item's attributes and a
  // retain with attributes marks its range. A mark that starts at or past the end first pads the
  // text with newlines. The whole delta is taken back when one item fails.
  base::Result<void, KelmError> apply_delta(Transaction* txn, const std::vector<TextDeltaItem>& delta);
  // Deletes len scalar values from pos; OutOfBound when the range passes the end.
  base::Result<void, KelmError> delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len);
  // Marks [start, end) (Unicode positions) with the style key; a null value takes the style off.
  // ArgErr "Start must be less than end" for an empty range, OutOfBound past the end,
  // StyleConfigMissing for a key without an expand rule. A mark the range already carries, or an
  // unmark where nothing carries the key, records nothing.
  base::Result<void, KelmError> mark(Transaction* txn, std::uint64_t start, std::uint64_t end, const std::string& key,
                                     KelmValue value);
  std::string to_string() const;
  std::uint64_t len_unicode() const;
  KelmValue get_value() const { return KelmValue::string(to_string()); }

  base::Result<void, KelmError> transfer_into(Transaction& txn, const TextHandler& target) const;

 private:
  // The insert of an attached text; `inherited` receives the styles in force at pos.
  base::Result<void, KelmError> insert_attached(Transaction& txn, std::uint64_t pos, std::string_view text,
                                                TextAttributes* inherited);
  base::Result<void, KelmError> delete_beside_marks(Transaction& txn, RichtextState& state, std::uint64_t pos,
                                                    std::uint64_t len);
};

class CounterHandler : public HandlerBase<double> {
 public:
  CounterHandler();
  explicit CounterHandler(AttachedRef ref);

  base::Result<void, KelmError> increment(Transaction* txn, double delta);
  double value() const;
  KelmValue get_value() const { return KelmValue(value()); }

  base::Result<void, KelmError> transfer_into(Transaction& txn, const CounterHandler& target) const;
};

// A container of a kind this engine does not know; it exists only attached.
class UnknownHandler {
 public:
  explicit UnknownHandler(AttachedRef ref) : ref_(std::move(ref)) {}
  const AttachedRef& attached() const { return ref_; }
  KelmValue get_value() const { return KelmValue::null(); }

 private:
  AttachedRef ref_;
};

}  // namespace kelm
