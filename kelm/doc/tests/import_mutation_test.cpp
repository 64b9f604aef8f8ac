// Altered blobs of valid documents (a bit flipped, a byte put in or taken out, the checksum made
// right again so that the body decoders see them) imported into a fresh and into a used
// document: each import ends in a result or an error, a refused one leaves the used document as
// it was, and what a fresh document accepted goes out as a snapshot that loads to the same value.
//
// WF_IMPORT_MUTATIONS=<n> alters each seed n times instead of 300 (for a longer run by hand).
// WF_WRITE_IMPORT_SEEDS=<folder> also writes the unaltered blobs there in the import fuzzer's
// seed form (the first byte picks the mode, the body follows).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/import_seed_docs.hpp"

namespace kelm::import_mutation_test {
namespace {

using testing::SeedBlob;

// Header: magic, 16 bytes of checksum, 2 bytes of mode.
constexpr std::size_t kBodyStart = 22;

// The i-th alteration of blob: a bit flip, an inserted byte or a dropped byte, in turn.
Bytes altered(const Bytes& blob, std::uint32_t i, std::mt19937& random) {
  Bytes out = blob;
  const std::size_t body = out.size() - kBodyStart;
  const std::size_t at = kBodyStart + random() % (body + 1);
  switch (i % 3) {
    case 0:
      if (at < out.size()) out[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      break;
    case 1:
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
      break;
    default:
      if (at < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
      break;
  }
  testing::fix_blob_checksum(out);
  return out;
}

// A document that already holds some of the seed's kind of content, and an edit of its own.
KelmDoc used_document(const Bytes& partial) {
  KelmDoc doc(9);
  testing::configure_marks(doc);
  EXPECT_TRUE(doc.import(partial).ok());
  testing::expect_ok(doc.edit([&](Transaction& t) { return doc.get_map("settings").insert(&t, "x", KelmValue(1.0)); }));
  return doc;
}

void write_seeds_if_asked(const std::vector<SeedBlob>& seeds) {
  const char* folder = std::getenv("WF_WRITE_IMPORT_SEEDS");
  if (!folder) return;
  for (const SeedBlob& s : seeds) {
    std::ofstream file(std::string(folder) + "/" + s.name, std::ios::binary);
    // Even first bytes pick the updates mode, odd ones the snapshot mode.
    const char mode = s.blob[21] == 3 ? 1 : 0;
    file.put(mode);
    file.write(reinterpret_cast<const char*>(s.blob.data() + kBodyStart),
               static_cast<std::streamsize>(s.blob.size() - kBodyStart));
  }
}

struct Outcomes {
  std::size_t refused = 0;
  std::size_t accepted = 0;
};

// One altered blob into a fresh document and into a used one.
void import_both_ways(const Bytes& blob, const Bytes& used_start, Outcomes& outcomes) {
  KelmDoc fresh(7);
  testing::configure_marks(fresh);
  auto into_fresh = fresh.import(blob);
  auto value = fresh.get_deep_value();
  if (into_fresh.ok() && value.ok()) {
    ++outcomes.accepted;
    auto snapshot = fresh.export_blob(ExportSnapshot{});
    if (snapshot.ok()) {
      KelmDoc copy(8);
      auto loaded = copy.import(*snapshot);
      EXPECT_TRUE(loaded.ok()) << loaded.error().to_string();
      if (loaded.ok() && copy.oplog_vv() == fresh.oplog_vv()) EXPECT_EQ(*copy.get_deep_value(), *value);
    }
  } else {
    ++outcomes.refused;
  }
  KelmDoc used = used_document(used_start);
  const KelmValue before = *used.get_deep_value();
  const VersionVector vv = used.oplog_vv();
  auto into_used = used.import(blob);
  if (!into_used.ok()) {
    EXPECT_EQ(used.oplog_vv(), vv) << into_used.error().to_string();
    auto after = used.get_deep_value();
    ASSERT_TRUE(after.ok()) << after.error().to_string();
    EXPECT_EQ(*after, before) << into_used.error().to_string();
  }
}

const SeedBlob& seed_named(const std::vector<SeedBlob>& seeds, const std::string& name) {
  for (const SeedBlob& s : seeds) {
    if (s.name == name) return s;
  }
  ADD_FAILURE() << name;
  return seeds.front();
}

// The used document starts from the marked line, which most seeds continue: their text diffs
// then meet marks the state already holds.
TEST(ImportMutation, EveryBitFlipOfAMarkedTextsUpdatesEndsInAResultOrAnError) {
  const std::vector<SeedBlob> seeds = testing::import_seed_blobs();
  const Bytes& start = seed_named(seeds, "marks_first_updates").blob;
  const Bytes& blob = seed_named(seeds, "marks_updates").blob;
  Outcomes outcomes;
  for (std::size_t at = kBodyStart; at < blob.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
      Bytes flipped = blob;
      flipped[at] ^= static_cast<std::uint8_t>(1u << bit);
      testing::fix_blob_checksum(flipped);
      import_both_ways(flipped, start, outcomes);
    }
  }
  EXPECT_GT(outcomes.refused, 0u);
  EXPECT_GT(outcomes.accepted, 0u);
}

TEST(ImportMutation, AlteredBlobsEndInAResultOrAnErrorAndARefusalKeepsTheDocument) {
  const std::vector<SeedBlob> seeds = testing::import_seed_blobs();
  write_seeds_if_asked(seeds);
  const Bytes& start = seed_named(seeds, "marks_first_updates").blob;
  std::mt19937 random(68);
  const char* asked = std::getenv("WF_IMPORT_MUTATIONS");
  const std::uint32_t per_seed = asked ? static_cast<std::uint32_t>(std::strtoul(asked, nullptr, 10)) : 300;
  Outcomes outcomes;
  for (const SeedBlob& seed : seeds) {
    SCOPED_TRACE(seed.name);
    ASSERT_GT(seed.blob.size(), kBodyStart);
    ASSERT_TRUE(KelmDoc(5).import(seed.blob).ok());
    for (std::uint32_t i = 0; i < per_seed; ++i) {
      SCOPED_TRACE(i);
      import_both_ways(altered(seed.blob, i, random), start, outcomes);
    }
  }
  // Both outcomes occur: the alterations reach the decoders and not all are caught by framing.
  if (per_seed > 0) {
    EXPECT_GT(outcomes.refused, 0u);
    EXPECT_GT(outcomes.accepted, 0u);
  }
}

}  // namespace
}  // namespace kelm::import_mutation_test
