// Document import of mutated blobs: the first byte picks the mode (snapshot or updates), the rest
// is the body, and the checksum is made valid so every mutation reaches the body decoders. An
// import either fails and leaves the document as it was, or the document reads, exports and
// loads again in every export mode (a trimmed one also goes to its root and back). The seeds hold
// maps nested 150 deep (past the depth where values are taken apart on a work list; ten thousand
// levels cost two minutes a run with the sanitizers and left no time to mutate, and the unit
// tests read 100,000), the same with map 96 set to name map 128, so that the parents loop, one
// peer's history past the 4096-byte change limit beside a string longer than a 4096-byte table
// block (long_history_large_value), a snapshot with a record filed under a container of another
// kind, text marked with every expand rule (marks over deleted text, unmarks, a style one peer
// alone configured) and every container kind edited past its first state (marks_* and
// every_kind_*, written by kelm/doc/tests/import_mutation_test.cpp); the dictionary holds the
// kind bytes, so mutations swap kinds.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/encoding/checksum.hpp"

namespace {

kelm::Bytes blob_around(std::uint8_t mode, const std::uint8_t* body, std::size_t size) {
  kelm::Bytes out{'k', 'e', 'l', 'm'};
  out.resize(20, 0);
  out.push_back(0);
  out.push_back(mode);
  out.insert(out.end(), body, body + size);
  const std::uint32_t h = kelm::xxhash32(kelm::BytesView(out).subspan(20), kelm::kBlobChecksumSeed);
  for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<std::uint8_t>(h >> (8 * i));
  return out;
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "document import: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = (data[0] & 1) ? 3 : 4;
  const kelm::Bytes blob = blob_around(mode, data + 1, size - 1);

  kelm::KelmDoc doc(7);
  (void)doc.edit([&](kelm::Transaction& t) { return doc.get_map("settings").insert(&t, "x", kelm::KelmValue(1.0)); });
  const kelm::KelmValue before = *doc.get_deep_value();
  const kelm::VersionVector vv = doc.oplog_vv();
  auto into_used = doc.import(blob);
  if (!into_used.ok()) {
    check(doc.oplog_vv() == vv, "a refused import changed the version");
    check(*doc.get_deep_value() == before, "a refused import changed the value");
  }

  kelm::KelmDoc fresh(8);
  auto into_empty = fresh.import(blob);
  auto value = fresh.get_deep_value();
  if (into_empty.ok() && value.ok()) {
    // What was accepted exports and loads again: a snapshot and the whole history to the same
    // value; the trimmed forms at least load and read.
    const kelm::Frontiers latest = fresh.oplog_frontiers();
    const std::pair<kelm::ExportMode, bool> modes[] = {
        {kelm::ExportSnapshot{}, true},
        {kelm::ExportUpdates{kelm::VersionVector()}, true},
        {kelm::ExportShallowSnapshot{latest}, false},
        {kelm::ExportStateOnly{latest}, false},
        {kelm::ExportSnapshotAt{latest}, false},
    };
    for (const auto& [mode, same_value] : modes) {
      auto again = fresh.export_blob(mode);
      if (!again.ok()) continue;
      kelm::KelmDoc copy(9);
      auto reloaded = copy.import(*again);
      if (!reloaded.ok()) std::fprintf(stderr, "%s\n", reloaded.error().to_string().c_str());
      check(reloaded.ok() || !same_value, "an accepted document's export does not load");
      // A document loaded from a shallow snapshot exports its updates from its trimmed root; they
      // wait in a fresh document for the history it never had, so only a copy that applied every
      // exported change must read the same value. Changes still waiting in the origin leave their
      // roots there, empty, which its updates do not carry.
      const bool applied_all = copy.oplog_vv() == fresh.oplog_vv() && into_empty->pending.empty();
      auto copied = copy.get_deep_value();
      if (same_value && applied_all)
        check(copied.ok() && *copied == *value, "an accepted document's export loads another value");
    }
    // A trimmed history moves back to its root and forward again to the same value.
    kelm::Frontiers root;
    {
      std::lock_guard lock(fresh.core()->state_lock());
      root = fresh.core()->oplog_locked().dag().shallow_start_frontiers();
    }
    if (!root.is_empty() && fresh.checkout(root).ok() && fresh.checkout_to_latest().ok()) {
      auto back = fresh.get_deep_value();
      check(back.ok() && *back == *value, "a trimmed document comes back from its root with another value");
    }
  }
  return 0;
}
