// Debug forms of the delta attribute types.
//
//   kelm::debug_form(kelm::ListDeltaMeta{true}).plain();   // ListDeltaMeta { from_move: true }
//   kelm::debug_form(meta).plain();                        // TextMeta({"bold": Bool(true)})
//   kelm::debug_form(delta).plain();   // Delta { vec: [Retain { retain: 2, attributes: … }, …] }
//   kelm::debug_form(item).plain();    // Replace { value: StringSlice { bytes: "ab" }, attr: TextMeta({}), delete: 1 }
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/delta/array_vec.hpp"
#include "kelm/delta/delta_item.hpp"
#include "kelm/delta/list_seq_delta.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm {

DebugForm debug_form(const ListDeltaMeta& meta);
DebugForm debug_form(const TextMeta& meta);
DebugForm debug_form(const SliceWithId& slice);
DebugForm debug_form(const ListSeqDelta& delta);
DebugForm debug_form(const StringSlice& slice);
DebugForm debug_form(const ArrayVec<KelmValue>& values);

// A difference item: Retain { len, attr } or Replace { value, attr, delete }; the value and the
// attribute print through their own debug_form.
template <class V, class A>
DebugForm debug_form(const DeltaItem<V, A>& item) {
  if (item.is_retain()) {
    return DebugForm::record("Retain", {{"len", DebugForm::unsigned_number(item.len)}, {"attr", debug_form(item.attr)}});
  }
  return DebugForm::record("Replace", {{"value", debug_form(item.value)},
                                       {"attr", debug_form(item.attr)},
                                       {"delete", DebugForm::unsigned_number(item.del)}});
}

}  // namespace kelm
