#include "app/state/crdt_documents.hpp"

#include <cmath>
#include <optional>

#include <boost/json/parse.hpp>

#include "common/json/json_writer.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

class JsonStateDocument final : public CrdtDocument {
 public:
  json::value to_json() const override { return state_; }
  // Kept until the next write: OSC reads take the text for every request.
  std::string to_json_text() const override {
    if (!text_) text_ = wrenfold::json::to_compact_text(state_);
    return *text_;
  }
  base::Result<void, std::string> write_json(const json::value& state) override {
    if (!state.is_object()) return base::Err(std::string("Failed to write document: the state must be an object"));
    WF_TRY_VOID(check_finite_numbers(state));
    state_ = state;
    text_.reset();
    return {};
  }

 private:
  json::value state_ = json::object{};
  mutable std::optional<std::string> text_;
};

base::Result<void, std::string> check_at(const json::value& value, const std::string& where) {
  switch (value.kind()) {
    case json::kind::double_:
      if (!std::isfinite(value.get_double()))
        return base::Err("Failed to write value at " + (where.empty() ? std::string("/") : where) +
                         ": numbers must be finite");
      return {};
    case json::kind::array: {
      const auto& items = value.get_array();
      for (std::size_t i = 0; i < items.size(); ++i) WF_TRY_VOID(check_at(items[i], where + "/" + std::to_string(i)));
      return {};
    }
    case json::kind::object:
      for (const auto& [key, item] : value.get_object()) WF_TRY_VOID(check_at(item, where + "/" + std::string(key)));
      return {};
    default:
      return {};
  }
}

}  // namespace

std::string CrdtDocument::to_json_text() const { return wrenfold::json::to_compact_text(to_json()); }

std::string_view crdt_doc_kind_name(CrdtDocKind kind) { return kind == CrdtDocKind::Show ? "show" : "session"; }

base::Result<void, std::string> check_finite_numbers(const json::value& value) { return check_at(value, ""); }

base::Result<std::shared_ptr<CrdtDocument>, std::string> new_doc_from_state(const json::value& state) {
  auto doc = std::make_shared<JsonStateDocument>();
  WF_TRY_VOID(doc->write_json(state));
  return std::shared_ptr<CrdtDocument>(std::move(doc));
}

json::value initial_session_state() {
  return json::parse(
      R"({"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},"root":{"timers":{}}})");
}

}  // namespace wrenfold::app
