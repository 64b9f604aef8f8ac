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
#include <optional>
#include <utility>
#include <vector>

#include "kelm/handler/handler_base.hpp"
#include "kelm/handler/text_delta_item.hpp"
#include "kelm/handler/text_units.hpp"

namespace kelm {

// A detached text's content: a rich-text state of its own, edited with the same ops an attached
// text records (their ids those of the detached peer), so that styles work without a document.
struct DetachedText {
  RichtextState state;
  Counter next_counter = 0;
  // Applies one op under the next free ids.
  void apply(const OpContent& content);
};

// Where one text edit reads the state and puts its ops (text_handler.cpp).
struct TextEditTarget;

class TextHandler : public HandlerBase<DetachedText> {
 public:
  TextHandler();
  explicit TextHandler(AttachedRef ref);

  // Edits given a transaction record into it (attached only: a detached text refuses one with
  // MisuseDetachedContainer "inner_state"); given none, an attached text records into the
  // document's pending transaction and a detached one edits its own content.
  //
  // pos counts `unit`; OutOfBound beyond the text's length in it, UTF8InUnicodeCodePoint or
  // UTF16InUnicodeCodePoint for a Bytes or Utf16 position inside a code point. Entity positions
  // are not checked.
  base::Result<void, KelmError> insert(Transaction* txn, std::uint64_t pos, std::string_view text,
                                       PosUnit unit = PosUnit::Unicode);
  // Inserts text that is to carry exactly the given styles, and answers the style changes it
  // still needs: (key, value) for a given style the text does not inherit at pos with that
  // value, (key, null) for an inherited style the attributes do not name. Records the insert
  // only; apply_delta marks.
  base::Result<std::vector<std::pair<std::string, KelmValue>>, KelmError> insert_with_attributes(
      Transaction* txn, std::uint64_t pos, std::string_view text, const TextAttributes& attributes,
      PosUnit unit = PosUnit::Event);
  // Applies a delta from position 0 (Event units); inserted text carries exactly the item's
  // attributes and a retain with attributes marks its range. A mark that starts at or past the
  // end first pads the text with newlines. An item that fails stops the delta; what the items
  // before it recorded stays.
  base::Result<void, KelmError> apply_delta(Transaction* txn, const std::vector<TextDeltaItem>& delta);
  // Deletes len units from pos; OutOfBound when the range passes the end (pos: its end, or the
  // largest value when it overflows), the code-point errors for either end inside a code point.
  base::Result<void, KelmError> delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len,
                                             PosUnit unit = PosUnit::Unicode);
  // Marks [start, end) (Event positions) with the style key; a null value takes the style off.
  // ArgErr "Start must be less than end" for an empty range, OutOfBound past the end,
  // StyleConfigMissing for a key the document's style configuration (the default one for a
  // detached text) has no rule for. A mark the range already carries, or an unmark where
  // nothing carries the key, records nothing.
  base::Result<void, KelmError> mark(Transaction* txn, std::uint64_t start, std::uint64_t end, const std::string& key,
                                     KelmValue value);

  std::string to_string() const;
  // The text as insert runs {text, styles}, adjacent runs of equal styles joined; null-valued
  // styles are left out and unstyled text has no attributes.
  std::vector<TextDeltaItem> to_delta() const;
  std::uint64_t len_unicode() const { return text_len(PosUnit::Unicode); }
  std::uint64_t text_len(PosUnit unit) const;
  // index in `from` as a position in `to`: itself when the units are equal; none with Entity on
  // either side or beyond the end.
  std::optional<std::uint64_t> convert_pos(std::uint64_t index, PosUnit from, PosUnit to) const;
  // Attached, from the stored record's value part while its state is not needed.
  KelmValue get_value() const;

  base::Result<void, KelmError> transfer_into(Transaction& txn, const TextHandler& target) const;

 private:
  // Runs edit on the text's state and op target: the transaction's (attached), or the detached
  // content's own; the locks are held while it runs.
  template <class Edit>
  base::Result<void, KelmError> edit(Transaction* txn, Edit&& edit);
  template <class Read>
  auto read(Read&& read) const;
};

class CounterHandler : public HandlerBase<double> {
 public:
  CounterHandler();
  explicit CounterHandler(AttachedRef ref);

  base::Result<void, KelmError> increment(Transaction* txn, double delta);
  // Attached, from the stored record's value part while its state is not needed.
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
