// The text operations the side-by-side comparison drives Kelm through under Node (the
// replicas' own module offers no text editing): one document, its root text, commits, blobs,
// and updates since a version.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/wasm/js_bytes.hpp"

namespace {

using emscripten::val;

class BenchDoc {
 public:
  BenchDoc() : BenchDoc(1) {}
  explicit BenchDoc(double peer) : doc_(kelm::PeerID(peer)), text_(doc_.get_text("text")) {}

  // The edits wait in the document's pending transaction until the next commit.
  bool insert(double pos, const std::string& s) { return bool(text_.insert(nullptr, std::uint64_t(pos), s)); }
  bool remove(double pos, double len) {
    return bool(text_.delete_range(nullptr, std::uint64_t(pos), std::uint64_t(len)));
  }
  void commit() { doc_.commit(); }
  std::string text() const { return text_.to_string(); }
  val export_updates() {
    commit();
    return kelm::to_js_bytes(*doc_.export_blob(kelm::ExportUpdates{}));
  }
  // The op log's version, and the updates since such a version (for replicas of a concurrent trace).
  val version() {
    commit();
    return kelm::to_js_bytes(doc_.oplog_vv().encode());
  }
  val export_updates_since(const val& version) {
    commit();
    auto from = kelm::VersionVector::decode(kelm::from_js_bytes(version));
    if (!from) return val::null();
    return kelm::to_js_bytes(*doc_.export_blob(kelm::ExportUpdates{*from}));
  }
  val export_snapshot() {
    commit();
    return kelm::to_js_bytes(*doc_.export_blob(kelm::ExportSnapshot{}));
  }
  bool import_blob(const val& bytes) {
    return bool(doc_.import(kelm::from_js_bytes(bytes)));
  }

 private:
  kelm::KelmDoc doc_;
  kelm::TextHandler text_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(kelm_bench) {
  emscripten::class_<BenchDoc>("BenchDoc")
      .constructor<>()
      .constructor<double>()
      .function("version", &BenchDoc::version)
      .function("exportUpdatesSince", &BenchDoc::export_updates_since)
      .function("insert", &BenchDoc::insert)
      .function("remove", &BenchDoc::remove)
      .function("commit", &BenchDoc::commit)
      .function("text", &BenchDoc::text)
      .function("exportUpdates", &BenchDoc::export_updates)
      .function("exportSnapshot", &BenchDoc::export_snapshot)
      .function("importBlob", &BenchDoc::import_blob);
}

#endif  // __EMSCRIPTEN__
