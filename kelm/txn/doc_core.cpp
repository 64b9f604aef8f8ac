#include "kelm/txn/doc_core.hpp"

#include <algorithm>
#include <cstring>
#include <exception>

#include "kelm/change_block/container_table.hpp"

namespace kelm {
namespace {

constexpr std::uint32_t kFirstTextBuffer = 1024;
constexpr std::uint32_t kLargestTextBuffer = 1u << 20;
// A list grown by one large transaction is let go rather than held for typing.
constexpr std::size_t kLargestSpareOps = 64;

// A subscriber that throws does not keep the others from what they are owed: each call is
// guarded and the first exception kept for the caller, raised once everyone has been called.
struct FirstFailure {
  std::exception_ptr first;
  template <class F>
  void guard(const F& call) {
    try {
      call();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
};

}  // namespace

std::shared_ptr<DocCore> DocCore::create(PeerID peer) { return std::shared_ptr<DocCore>(new DocCore(peer)); }

DocCore::DocCore(PeerID peer)
    : peer_(peer), oplog_(OpLogConfig{}, std::make_shared<SharedArenaTable>(arena_)), state_(arena_, peer) {
  // Commits record their events only while someone listens; the recording flag follows that.
}

ContainerIdx DocCore::register_root(std::string_view name, ContainerType type) {
  return register_container(ContainerID::root(name, type));
}

ContainerIdx DocCore::register_container(const ContainerID& id, std::optional<ContainerIdx> parent) {
  if (auto known = arena_.id_to_idx(id)) return *known;
  if (parent) return arena_.register_with_parent(id, *parent);
  return arena_.register_container(id);
}

base::Result<KelmValue, KelmError> DocCore::try_read_value(ContainerIdx idx, bool deep) {
  std::lock_guard lock(state_lock_);
  return deep ? state_.get_deep_value(idx) : state_.get_value(idx);
}

KelmValue DocCore::read_value(ContainerIdx idx, bool deep) {
  auto value = try_read_value(idx, deep);
  return value ? std::move(*value) : KelmValue::null();
}

ContainerState& DocCore::state_locked(ContainerIdx idx) {
  auto state = state_.state_mut(idx);
  if (state) return **state;
  fallback_ = empty_container_state(idx.container_type(), peer_);
  return *fallback_;
}

TextSlice DocCore::append_text_locked(std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  if (!text_buffer_ || text_buffer_->size() - text_used_ < n) {
    // A new buffer, sized once: its bytes never move and its size never changes.
    std::uint32_t size = text_buffer_ ? static_cast<std::uint32_t>(text_buffer_->size()) * 2 : kFirstTextBuffer;
    size = std::max(std::min(size, kLargestTextBuffer), n);
    text_buffer_ = std::make_shared<std::string>(size, '\0');
    text_used_ = 0;
  }
  std::memcpy(text_buffer_->data() + text_used_, text.data(), n);
  TextSlice slice{text_buffer_, text_used_, text_used_ + n};
  text_used_ += n;
  return slice;
}

DocCore::SubscriptionId DocCore::subscribe_events(EventSubscriber subscriber) {
  std::lock_guard lock(subscribers_lock_);
  SubscriptionId id = next_subscription_++;
  event_subscribers_.emplace_back(id, std::move(subscriber));
  has_event_subscribers_.store(true, std::memory_order_release);
  std::lock_guard state(state_lock_);
  state_.set_recording(true);
  return id;
}

std::int64_t DocCore::latest_timestamp_locked(const Frontiers& deps) {
  if (auto single = deps.as_single(); last_stamp_ && single && *single == last_stamp_->first) return last_stamp_->second;
  return oplog_.store().max_timestamp_of_frontiers(deps);
}

void DocCore::keep_spare_ops_locked(std::vector<Op> ops) {
  ops.clear();
  if (ops.capacity() <= kLargestSpareOps) spare_ops_ = std::move(ops);
}

DocCore::SubscriptionId DocCore::subscribe_pre_commit(PreCommitSubscriber subscriber) {
  std::lock_guard lock(subscribers_lock_);
  SubscriptionId id = next_subscription_++;
  pre_commit_subscribers_.emplace_back(id, std::move(subscriber));
  has_pre_commit_.store(true, std::memory_order_release);
  return id;
}

std::exception_ptr DocCore::emit_pre_commit(const PreCommitNotice& notice) {
  std::vector<PreCommitSubscriber> subscribers;
  {
    std::lock_guard lock(subscribers_lock_);
    for (const auto& e : pre_commit_subscribers_) subscribers.push_back(e.second);
  }
  FirstFailure failure;
  for (const auto& f : subscribers) failure.guard([&] { f(notice); });
  return failure.first;
}

DocCore::SubscriptionId DocCore::subscribe_local_commits(CommitSubscriber subscriber) {
  std::lock_guard lock(subscribers_lock_);
  SubscriptionId id = next_subscription_++;
  commit_subscribers_.emplace_back(id, std::move(subscriber));
  has_commit_subscribers_.store(true, std::memory_order_release);
  return id;
}

void DocCore::unsubscribe(SubscriptionId id) {
  std::lock_guard lock(subscribers_lock_);
  auto drop = [&](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == id; }), list.end());
  };
  drop(event_subscribers_);
  drop(commit_subscribers_);
  drop(pre_commit_subscribers_);
  has_pre_commit_.store(!pre_commit_subscribers_.empty(), std::memory_order_release);
  has_event_subscribers_.store(!event_subscribers_.empty(), std::memory_order_release);
  has_commit_subscribers_.store(!commit_subscribers_.empty(), std::memory_order_release);
  if (event_subscribers_.empty()) {
    std::lock_guard state(state_lock_);
    state_.set_recording(false);
  }
}

void DocCore::deliver(const std::vector<DocEvent>& events, const std::optional<LocalCommit>& commit) {
  // The common case of a keystroke nobody listens to takes no lock and copies no list.
  bool any_event = std::any_of(events.begin(), events.end(), [](const DocEvent& e) { return !e.diffs.empty(); });
  bool to_events = any_event && has_event_subscribers_.load(std::memory_order_acquire);
  bool to_commits = commit && has_commit_subscribers_.load(std::memory_order_acquire);
  if (!to_events && !to_commits) return;
  std::vector<EventSubscriber> on_event;
  std::vector<CommitSubscriber> on_commit;
  {
    std::lock_guard lock(subscribers_lock_);
    if (to_events) {
      for (const auto& e : event_subscribers_) on_event.push_back(e.second);
    }
    if (to_commits) {
      for (const auto& e : commit_subscribers_) on_commit.push_back(e.second);
    }
  }
  FirstFailure failure;
  for (const DocEvent& event : events) {
    if (event.diffs.empty()) continue;
    for (const auto& f : on_event) failure.guard([&] { f(event); });
  }
  for (const auto& f : on_commit) failure.guard([&] { f(*commit); });
  if (failure.first) std::rethrow_exception(failure.first);
}

}  // namespace kelm
