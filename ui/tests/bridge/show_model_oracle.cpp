// The native build's answers for the shared show-model module's checks in the browser: one JSON
// line in, one out.
//   ["label", TEXT]                  -> {"ok":true,"text":RECORD JSON} | {"ok":false,"error":TEXT}
//   ["stringify", RECORD JSON]       -> {"ok":true,"text":LABEL TEXT}  | {"ok":false,"error":TEXT}
//   ["session", NAME, STATE, ARGS]   -> {"ok":true,"text":NEW STATE}   | {"ok":false,"error":TEXT}
#include <iostream>
#include <string>

#include <boost/json.hpp>

#include "common/json/record_codec.hpp"
#include "common/transforms/transform_text.hpp"
#include "common/window_labels/window_labels.hpp"

namespace {

namespace json = boost::json;

json::object answer(const base::Result<std::string, std::string>& result) {
  if (result) return {{"ok", true}, {"text", *result}};
  return {{"ok", false}, {"error", result.error()}};
}

json::object run(const json::array& request) {
  auto text = [&](std::size_t i) -> std::string {
    return i < request.size() && request[i].is_string() ? std::string(request[i].get_string()) : std::string();
  };
  if (text(0) == "label") {
    auto parsed = wrenfold::parse_window_label(text(1));
    if (!parsed) return answer(base::Err(parsed.error()));
    return answer(wrenfold::json::write_json_text(*parsed));
  }
  if (text(0) == "stringify") {
    auto label = wrenfold::json::read_json_text<wrenfold::AllWindowLabels>(text(1));
    if (!label) return answer(base::Err(label.error()));
    return answer(wrenfold::window_label_text(*label));
  }
  if (text(0) == "session") return answer(wrenfold::transforms::run_transform_on_text("session", text(1), text(2), text(3)));
  return answer(base::Err(std::string("unknown request")));
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    boost::system::error_code ec;
    json::value request = json::parse(line, ec);
    json::object reply = !ec && request.is_array() ? run(request.get_array()) : answer(base::Err(std::string("bad request")));
    std::cout << json::serialize(reply) << std::endl;
  }
  return 0;
}
