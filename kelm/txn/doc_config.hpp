// DocConfig: the settings of one document, each readable and changeable from any thread.
//
//   doc->config().set_text_style("shout", kelm::ExpandRule::After);   // marks of "shout" allowed
//   doc->config().detached_editing.store(true);                        // edits on a checkout
//   doc->config().stamp_commit_time.store(true);                       // wall-clock timestamps
//   doc->config().roots.hide_empty.store(true);                        // empty roots left out
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>

#include "kelm/container/richtext/text_style_config.hpp"
#include "kelm/doc_state/root_visibility.hpp"
#include "kelm/doc_state/value_cache.hpp"

namespace kelm {

class DocConfig {
 public:
  DocConfig() : text_styles_(text_style_config_defaults()) {}

  // The style rules that text marks follow (the default rules when created).
  void set_text_style(std::string_view key, ExpandRule rule);
  void set_default_text_style(std::optional<ExpandRule> rule);
  void replace_text_styles(TextStyleConfig config);
  // The info byte a mark (or unmark) of key records; none when no rule covers the key.
  std::optional<TextStyleInfo> style_info(std::string_view key, bool is_unmark) const;

  // Commits without an explicit timestamp take the wall clock's (in whole seconds).
  std::atomic<bool> stamp_commit_time = false;
  // The change store's merge interval (local changes closer than this in time join one stored
  // change): a cell the op log's change store shares and reads at every local change.
  //   doc->config().change_store_param->store(0);   // every commit its own stored change
  const std::shared_ptr<std::atomic<std::int64_t>> change_store_param =
      std::make_shared<std::atomic<std::int64_t>>(1000);
  // A document checked out to an older version accepts edits (they branch off that version).
  std::atomic<bool> detached_editing = false;
  // How many values read from stored records the state keeps cached, and their byte allowance
  // (-1: none); beyond either, the least recently read go (their records stay).
  ValueCacheLimits value_cache;
  // The roots the document's deep value leaves out: deleted ones while empty, and with
  // hide_empty every empty root but a counter.
  RootVisibility roots;

 private:
  mutable std::shared_mutex text_styles_lock_;
  TextStyleConfig text_styles_;
};

}  // namespace kelm
