/*
 * Holds one document's op log, state, pending transaction and subscribers, and passes commits and
 * events on to those who listen. Methods ending in _locked take no state lock themselves and leave
 * that to the caller. Events go through deliver, dispatch_event and deliver_to_keys; one that
 * arrives while this thread is still inside a callback it concerns is queued and delivered by the
 * outer call. Recording in the state is switched on by an event subscription and off when the last
 * one goes.
 */
#include "kelm/txn/doc_core.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <unordered_map>

#include "kelm/change_block/container_table.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

// What a subscriber threw, held for the caller to raise once its step is done (none: nothing).
template <class Emit>
std::exception_ptr thrown_by(Emit emit) {
  try {
    emit();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

constexpr std::uint32_t kFirstTextBuffer = 1024;
constexpr std::uint32_t kLargestTextBuffer = 1u << 20;
// A list grown by one large transaction is let go rather than held for typing.
constexpr std::size_t kLargestSpareOps = 64;

}  // namespace

std::shared_ptr<DocCore> DocCore::create(PeerID peer) { return std::shared_ptr<DocCore>(new DocCore(peer)); }

namespace {
OpLogConfig oplog_config_with(SharedBlockCache cache, std::shared_ptr<const std::atomic<std::int64_t>> merge_interval) {
  OpLogConfig config;
  config.block_cache = std::move(cache);
  config.merge_interval_cell = std::move(merge_interval);
  return config;
}
}  // namespace

// oplog_ and state_ are built from block_cache_, config_ and arena_, so those must be declared
// before them in the class: members are built in declaration order, whatever the order written
// here.
DocCore::DocCore(PeerID peer)
    : peer_(peer),
      oplog_(oplog_config_with(block_cache_, config_.change_store_param),
             std::make_shared<SharedArenaTable>(arena_)),
      state_(arena_, peer) {
  // Commits record their events only while someone listens; the recording flag follows that.
  state_.set_value_cache_limits(&config_.value_cache);
  state_.set_root_visibility(&config_.roots);
}

DocCore::~DocCore() {
  // The members are whole until this body returns. A subscriber failure is logged: the document's
  // release cannot pass it on.
  std::unique_ptr<Transaction> pending = std::move(pending_);
  // pending_ was emptied by the move, so the document holds no pending transaction while this one
  // commits.
  if (!pending) return;
  // A poisoned document stops at every use; its last release lets the pending ops go instead
  // (the transaction's drop skips its commit then).
  if (state_lock_.poisoned()) return;
  try {
    pending->commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelm: a subscriber failed during the commit of a released document: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kelm: a subscriber failed during the commit of a released document\n");
  }
}

ContainerIdx DocCore::register_root(std::string_view name, ContainerType type) {
  return register_container(ContainerID::root(name, type));
}

ContainerIdx DocCore::register_container(const ContainerID& id, std::optional<ContainerIdx> parent) {
  // An id already registered keeps its index, and a parent passed with it is not used.
  if (auto known = arena_.id_to_idx(id)) return *known;
  if (parent) return arena_.register_with_parent(id, *parent);
  return arena_.register_container(id);
}

// Leaves the wrapper to a later ensure_asked_roots_locked, so asking for a root takes no state
// lock. asked_roots_ is the list still to do; every_asked_root_ stays filled for
// restore_roots_of_latest_locked.
void DocCore::note_asked_root(ContainerIdx idx) {
  std::lock_guard lock(asked_roots_lock_);
  asked_roots_.push_back(idx);
  every_asked_root_.insert(idx);
  asked_roots_waiting_.store(true);
}

void DocCore::restore_roots_of_latest_locked() {
  std::vector<ContainerIdx> roots = std::move(roots_at_latest_);
  // A moved-from vector has no promised content, so it is emptied explicitly before it is used
  // again.
  roots_at_latest_.clear();
  {
    std::lock_guard lock(asked_roots_lock_);
    roots.insert(roots.end(), every_asked_root_.begin(), every_asked_root_.end());
  }
  // A root can stand in both sources and is then ensured twice. asked_roots_lock_ is already
  // released here.
  for (ContainerIdx idx : roots) state_.ensure_wrapper(idx);
}

void DocCore::ensure_asked_roots_locked() {
  std::vector<ContainerIdx> asked;
  {
    std::lock_guard lock(asked_roots_lock_);
    asked.swap(asked_roots_);
    // Cleared under the lock that note_asked_root holds while setting it, so a root noted after
    // the swap raises the flag again and is not missed.
    asked_roots_waiting_.store(false);
  }
  for (ContainerIdx idx : asked) state_.ensure_wrapper(idx);
}

base::Result<KelmValue, KelmError> DocCore::try_read_value(ContainerIdx idx, bool deep) {
  std::lock_guard lock(state_lock_);
  return deep ? state_.get_deep_value(idx) : state_.get_value(idx);
}

KelmValue DocCore::read_value(ContainerIdx idx, bool deep) {
  auto value = try_read_value(idx, deep);
  // A failed read shows as null here; callers that must tell it from a real null use
  // try_read_value.
  return value ? std::move(*value) : KelmValue::null();
}

ContainerState& DocCore::state_locked(ContainerIdx idx) {
  auto state = state_.state_mut(idx);
  if (state) return **state;
  fallback_ = empty_container_state(idx.container_type(), peer());
  return *fallback_;
}

ContainerState& DocCore::read_state_locked(ContainerIdx idx) {
  auto state = state_.held_state_for_read(idx);
  // Two cases lead to the fallback: the read failed, or it succeeded without a held state.
  if (state && *state) return **state;
  fallback_ = empty_container_state(idx.container_type(), peer());
  return *fallback_;
}

bool DocCore::read_undecoded_locked(ContainerIdx idx, const std::function<void(const LazyValue&)>& read) {
  // A failed read and one that found nothing undecoded both come back as false.
  auto done = state_.read_undecoded_value(idx, read);
  return done && *done;
}

TextSlice DocCore::append_text_locked(std::string_view text) {
  auto n = static_cast<std::uint32_t>(text.size());
  if (!text_buffer_ || text_buffer_->size() - text_used_ < n) {
    // A new buffer, sized once: its bytes never move and its size never changes.
    std::uint32_t size = text_buffer_ ? static_cast<std::uint32_t>(text_buffer_->size()) * 2 : kFirstTextBuffer;
    // Sizes double from 1024 up to the cap, but a text longer than that gets a buffer of its own
    // length. With 1000 of 1024 bytes used, 100 more go to a new buffer of 2048 and the old 24
    // stay unused.
    size = std::max(std::min(size, kLargestTextBuffer), n);
    text_buffer_ = std::make_shared<std::string>(size, '\0');
    text_used_ = 0;
  }
  // Writing starts at text_used_, past every slice handed out, so their bytes stay as they were.
  // Each slice shares ownership of its buffer and survives the switch to a new one.
  std::memcpy(text_buffer_->data() + text_used_, text.data(), n);
  TextSlice slice{text_buffer_, text_used_, text_used_ + n};
  text_used_ += n;
  return slice;
}

DocCore::SubscriptionId DocCore::add_event_subscription(std::optional<ContainerIdx> key, ContainerSubscriber subscriber) {
  std::lock_guard lock(subscribers_lock_);
  SubscriptionId id = next_subscription_++;
  subscriptions_.emplace(id, event_subscribers_.subscribe(key, std::move(subscriber)));
  // Taken while subscribers_lock_ is held. Code that needs both locks must keep this order, or two
  // threads could block each other.
  std::lock_guard state(state_lock_);
  state_.set_recording(true);
  return id;
}

DocCore::SubscriptionId DocCore::subscribe_events(EventSubscriber subscriber) {
  return add_event_subscription(std::nullopt, [f = std::move(subscriber)](const SubscriberEvent& e) { f(e.document_event); });
}

DocCore::SubscriptionId DocCore::subscribe_container(ContainerIdx idx, ContainerSubscriber subscriber) {
  // Set before the subscription exists, so that keys_of does not skip a container that already has
  // a listener. unsubscribe does not reset it.
  per_container_.store(true, std::memory_order_release);
  return add_event_subscription(idx, std::move(subscriber));
}

std::int64_t DocCore::latest_timestamp_locked(const Frontiers& deps) {
  // Dependencies of exactly one id that matches the remembered stamp are answered without asking
  // the change store.
  if (auto single = deps.as_single(); last_stamp_ && single && *single == last_stamp_->first) return last_stamp_->second;
  return oplog_.store().max_timestamp_of_frontiers(deps);
}

void DocCore::keep_spare_ops_locked(std::vector<Op> ops) {
  ops.clear();
  // clear() keeps the capacity, which is what makes the list worth reusing, so the limit tests
  // capacity and not size.
  if (ops.capacity() <= kLargestSpareOps) spare_ops_ = std::move(ops);
}

template <class Payload, class Subscriber>
DocCore::SubscriptionId DocCore::add_plain_subscription(QueuedSubscriberSet<std::monostate, Payload>& set,
                                                        Subscriber subscriber) {
  std::lock_guard lock(subscribers_lock_);
  SubscriptionId id = next_subscription_++;
  // These subscribers return nothing, so the wrapper answers true to the set on their behalf.
  subscriptions_.emplace(id, set.subscribe({}, [f = std::move(subscriber)](const Payload& payload) {
    f(payload);
    return true;
  }));
  return id;
}

DocCore::SubscriptionId DocCore::subscribe_pre_commit(PreCommitSubscriber subscriber) {
  return add_plain_subscription(pre_commit_, std::move(subscriber));
}

std::exception_ptr DocCore::emit_pre_commit(const PreCommitNotice& notice) {
  return thrown_by([&] { pre_commit_.emit({}, notice); });
}

DocCore::SubscriptionId DocCore::subscribe_first_commit_from_peer(FirstCommitSubscriber subscriber) {
  return add_plain_subscription(first_commit_, std::move(subscriber));
}

std::exception_ptr DocCore::emit_first_commit(PeerID peer) {
  return thrown_by([&] { first_commit_.emit({}, peer); });
}

DocCore::SubscriptionId DocCore::subscribe_peer_id(PeerIdSubscriber subscriber) {
  return add_plain_subscription(peer_id_, std::move(subscriber));
}

// Unlike the two emitters above, this one lets a subscriber's exception go straight to the caller.
void DocCore::emit_peer_id(const ID& next) { peer_id_.emit({}, next); }

DocCore::SubscriptionId DocCore::subscribe_local_commits(CommitSubscriber subscriber) {
  return add_plain_subscription(commit_subscribers_, std::move(subscriber));
}

void DocCore::unsubscribe(SubscriptionId id) {
  Subscription released;
  {
    std::lock_guard lock(subscribers_lock_);
    auto found = subscriptions_.find(id);
    // An unknown id, or one already unsubscribed, is ignored.
    if (found == subscriptions_.end()) return;
    released = std::move(found->second);
    subscriptions_.erase(found);
  }
  // Runs after subscribers_lock_ is released, so whatever happens while the callback is let go
  // does not hold that lock.
  released.unsubscribe();
  if (!event_subscribers_.has_subscribers()) {
    std::lock_guard state(state_lock_);
    state_.set_recording(false);
  }
}

// Maps each subscribed container to the diffs at or below it. The lists point into event, so the
// keys must not outlive it.
DocCore::EventKeys DocCore::keys_of(const DocEvent& event) const {
  EventKeys keys;
  // With no container subscription so far the map stays empty, and deliver_to_keys still serves
  // the document-wide subscribers.
  if (!per_container_.load(std::memory_order_acquire)) return keys;
  // Paths share their parents' steps: each step's subscribed containers (itself and above) are
  // found once per event, so a deep batch costs its steps plus what the subscribers hear.
  struct KeyLink {
    ContainerIdx idx;
    const KeyLink* up;
  };
  // A deque, because links point at one another and emplace_back leaves existing elements where
  // they are.
  std::deque<KeyLink> links;
  std::unordered_map<const void*, const KeyLink*> heard_from;
  std::vector<std::pair<const void*, const PathStep*>> fresh;
  for (const ContainerDiffEvent& diff : event.diffs) {
    fresh.clear();
    const KeyLink* above = nullptr;
    diff.path.walk_up([&](const PathStep& step, const void* shared) {
      auto known = heard_from.find(shared);
      if (known != heard_from.end()) {
        // Everything above this step was worked out for an earlier diff, so the walk stops and
        // goes on from its link.
        above = known->second;
        return false;
      }
      fresh.emplace_back(shared, &step);
      return true;
    });
    // Steps were gathered going up, so they are read backwards, outermost first. With subscribers
    // on A and C, the path A, B, C links C to A, and B, having none, passes on A's link. A later
    // diff under B stops there and is filed under A.
    for (std::size_t i = fresh.size(); i-- > 0;) {
      std::optional<ContainerIdx> idx = arena_.id_to_idx(fresh[i].second->first);
      if (idx && event_subscribers_.has_key(*idx)) above = &links.emplace_back(KeyLink{*idx, above});
      heard_from.emplace(fresh[i].first, above);
    }
    for (const KeyLink* link = above; link; link = link->up) keys[link->idx].push_back(&diff);
  }
  return keys;
}

bool DocCore::busy_here(const EventKeys& keys) const {
  // Document-wide subscribers hear each event, so a thread inside one of their callbacks counts as
  // busy whatever the keys are.
  if (event_subscribers_.busy_here(std::nullopt)) return true;
  return std::any_of(keys.begin(), keys.end(), [&](const auto& entry) { return event_subscribers_.busy_here(entry.first); });
}

void DocCore::deliver_to_keys(const DocEvent& event, const EventKeys& keys) {
  // Each group of subscribers runs under its own guard, so a failure in one does not keep the
  // others from hearing the event; it is raised at the end.
  PanicSlot slot;
  for (const auto& entry : keys) {
    const ContainerIdx idx = entry.first;
    std::optional<ContainerID> target = arena_.idx_to_id(idx);
    if (!target) panic(kUnwrapNone);
    SubscriberEvent view{target, entry.second, event};
    slot.guard([&] { (void)event_subscribers_.call_subscribers(idx, [&](ContainerSubscriber& f) { f(view); return true; }); });
  }
  std::vector<const ContainerDiffEvent*> all;
  all.reserve(event.diffs.size());
  for (const ContainerDiffEvent& diff : event.diffs) all.push_back(&diff);
  // Document-wide subscribers come after the container ones and get all diffs, with no target
  // named.
  SubscriberEvent view{std::nullopt, std::move(all), event};
  slot.guard([&] {
    (void)event_subscribers_.call_subscribers(std::nullopt, [&](ContainerSubscriber& f) { f(view); return true; });
  });
  slot.raise();
}

void DocCore::dispatch_event(const DocEvent& event) {
  EventKeys keys = keys_of(event);
  if (busy_here(keys)) {
    // The delivery further up this thread's stack takes it when the current event is done.
    std::lock_guard lock(queued_events_lock_);
    // The queue takes a copy, since the caller's event may be gone by the time it is delivered.
    queued_events_.push_back(event);
    return;
  }
  PanicSlot slot;
  slot.guard([&] { deliver_to_keys(event, keys); });
  // Events queued meanwhile, oldest first. One whose keys this thread is still delivering to
  // (a nested dispatch inside another key's callback) stays first for the delivery further up.
  for (;;) {
    std::optional<DocEvent> next;
    {
      // Held just to take one event, not during delivery, because a callback may itself dispatch
      // and need this lock to queue.
      std::lock_guard lock(queued_events_lock_);
      if (queued_events_.empty()) break;
      next = std::move(queued_events_.front());
      queued_events_.erase(queued_events_.begin());
    }
    EventKeys next_keys = keys_of(*next);
    if (busy_here(next_keys)) {
      std::lock_guard lock(queued_events_lock_);
      // Back to the front, not the end, so events keep their order.
      queued_events_.insert(queued_events_.begin(), std::move(*next));
      break;
    }
    slot.guard([&] { deliver_to_keys(*next, next_keys); });
  }
  slot.raise();
}

void DocCore::deliver(const std::vector<DocEvent>& events, const std::optional<LocalCommit>& commit) {
  PanicSlot panic;
  // The common case of a keystroke nobody listens to takes no lock.
  if (event_subscribers_.has_subscribers()) {
    for (const DocEvent& event : events) {
      // Events without diffs are dropped here. The guard lets the remaining events, and the commit
      // subscribers after them, run before a failure is raised.
      if (!event.diffs.empty()) panic.guard([&] { dispatch_event(event); });
    }
  }
  if (commit && commit_subscribers_.has_subscribers()) panic.guard([&] { commit_subscribers_.emit({}, *commit); });
  panic.raise();
}

}  // namespace kelm
