/*
 * Strips the root off a control address, matches what is left against fixed names and checks the
 * arguments before building a small JSON object with a "behavior" name and its values.
 * handle_osc_ui_behavior is the way in: it answers the plain commands itself and passes the larger
 * families to the helpers above it. An unmatched address gives nothing, while a matched one with
 * bad arguments gives an error text, so a caller can tell the two apart. No state is kept between
 * calls; adding a cue reads the show anew through read_show.
 */
#include "app/osc/api/osc_ui_behavior.hpp"

#include <array>
#include <cmath>

#include "app/osc/api/osc_resolve.hpp"
#include "app/osc/codec/osc_text.hpp"

namespace wrenfold::osc {
namespace {

using boost::json::object;

object behaviour(std::string_view name) { return object{{"behavior", name}}; }

OscResult<object> zoom(const OscArgs& args) {
  if (args.size() != 1) return osc_fail(expected_arguments_text(1));
  // Going through JSON folds the OSC number types into integer or double. A string such as "1.5"
  // stays a string and ends in the error below.
  const auto v = osc_args_to_json(args[0]);
  double level = 0;
  if (v.is_int64()) {
    level = static_cast<double>(v.get_int64());
  } else if (v.is_double()) {
    level = v.get_double();
  } else {
    return osc_fail("Zoom level must be between 0.1 (10%) and 10 (1000%)");
  }
  // The range is tested inside a negation so that a NaN would fail as well, since every comparison
  // with it is false. Both ends count: 0.1 and 10 pass, 10.0001 does not.
  if (!(level >= 0.1 && level <= 10.0)) return osc_fail("Zoom level must be between 0.1 (10%) and 10 (1000%)");
  object out = behaviour("zoomTo");
  out["zoomLevel"] = level;
  return out;
}

OscResult<object> page_step(std::string_view name, const OscArgs& args) {
  if (args.size() > 1) return osc_fail("Expected between 0 and 1 argument(s)");
  std::int64_t count = 1;
  if (args.size() == 1) {
    const auto v = osc_args_to_json(args[0]);
    // A Float is refused even when it is whole: 2.0 becomes a JSON double, not an integer.
    if (!v.is_int64()) return osc_fail("Page count must be an integer");
    count = v.get_int64();
  }
  return page_step_payload(name, count);
}

OscResult<object> scroll(const OscArgs& args, bool delta) {
  const std::string usage = delta ? "scroll/delta requires 1 or 2 web view coordinate amounts: <dy> or <dx> <dy>"
                                  : "scroll/position requires 1 or 2 web view coordinates: <y> or <x> <y>";
  const std::string error = delta ? "Scroll amounts must be numbers in web view coordinates"
                                  : "Scroll position must be numbers in web view coordinates";
  if (args.size() != 1 && args.size() != 2) return osc_fail(usage);
  // Stands in for x when only y is sent. A relative scroll gets 0.0, which adds nothing sideways;
  // an absolute one gets null, because 0 would be a real position to jump to.
  boost::json::value first = delta ? boost::json::value(0.0) : boost::json::value(nullptr);
  std::size_t next = 0;
  if (args.size() == 2) {
    auto x = read_osc_number_arg(args, 0, error);
    if (!x) return x.failure();
    first = *x;
    next = 1;
  }
  auto y = read_osc_number_arg(args, next, error);
  if (!y) return y.failure();
  object out = behaviour(delta ? "scrollBy" : "scrollTo");
  out[delta ? "dx" : "x"] = first;
  out[delta ? "dy" : "y"] = *y;
  return out;
}

OscResult<object> add_cue(std::string_view name, const OscArgs& args, bool index_form, const ShowReader& read_show) {
  if (args.size() != 1) return osc_fail(expected_arguments_text(1));
  // Runs after the argument count check, so a message with the wrong count never causes a show to
  // be read.
  auto show = read_show();
  if (!show) return osc_fail("Could not read show state: " + show.error());
  // With index_form the argument is a 1-based position in the category list, so Int 2 picks the
  // second category; otherwise it is a UUID or a name.
  auto ref = resolve_item_reference(args[0], index_form);
  if (!ref) return ref.failure();
  auto category = find_cue_category_by_reference(show->cueCategories, *ref);
  if (!category) return category.failure();
  object out = behaviour(name);
  out["cueCategory"] = (*category)->id.to_string();
  return out;
}

}  // namespace

OscResult<std::string> read_cue_number_arg(const OscArg& arg) {
  const std::string error = "Cue number is required";
  // The typed lambdas win for their own types and the generic one takes whatever is left. A bool
  // therefore lands in the error rather than being promoted to an integer and read as cue "1".
  // Floats have their own text function, so 1.5f gives "1.5".
  return std::visit(Overload{[](std::int32_t v) -> OscResult<std::string> { return std::to_string(v); },
                             [](std::int64_t v) -> OscResult<std::string> { return std::to_string(v); },
                             [&](float v) -> OscResult<std::string> {
                               if (!std::isfinite(v)) return osc_fail(error);
                               return float_text(v);
                             },
                             [&](double v) -> OscResult<std::string> {
                               if (!std::isfinite(v)) return osc_fail(error);
                               return double_text(v);
                             },
                             [](const std::string& s) -> OscResult<std::string> { return to_valid_utf8(s); },
                             [](const OscChar& c) -> OscResult<std::string> { return char_text(c); },
                             [&](const auto&) -> OscResult<std::string> { return osc_fail(error); }},
                    arg.value);
}

OscResult<std::uint64_t> read_page_number_arg(const OscArgs& args) {
  const auto v = first_osc_arg_to_json(args);
  // Only a JSON integer passes, so 4.0 is refused like -2. The lower bound of 1 also makes the
  // cast to unsigned keep its value.
  if (v.is_int64() && v.get_int64() >= 1) return static_cast<std::uint64_t>(v.get_int64());
  return osc_fail("Page number must be a positive integer");
}

// Turns a signed count into a direction and a positive number of steps. Any address other than
// "page/down" is treated as up.
OscResult<object> page_step_payload(std::string_view behaviour_address, std::int64_t count) {
  if (count == 0) return osc_fail("Page count must be a non-zero integer");
  const bool down = behaviour_address == "page/down";
  // A negative count reverses the address: "page/up" with -2 becomes nextPage with 2 steps.
  const bool forward = down ? count > 0 : count < 0;
  // Negated as unsigned because the lowest int64 has no positive counterpart and negating it as
  // signed would overflow.
  const std::uint64_t magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  object out = behaviour(forward ? "nextPage" : "previousPage");
  out["steps"] = std::min(magnitude, kMaxPageSteps);
  return out;
}

UiBehaviorOutcome handle_osc_ui_behavior(const OscMessage& message, const ShowReader& read_show) {
  std::string_view rest = message.address;
  while (rest.substr(0, kOscRoot.size()) == kOscRoot) rest.remove_prefix(kOscRoot.size());
  bool index_form = false;
  // The suffix is cut off before matching, so "add-cue/view/index" and "add-cue/view" share one
  // branch below.
  if (rest.size() >= 6 && rest.substr(rest.size() - 6) == "/index") {
    index_form = true;
    rest.remove_suffix(6);
  }
  const auto& args = message.args;
  if (rest == "add-cue/view") return add_cue("addCueInView", args, index_form, read_show);
  if (rest == "add-cue/mouse") return add_cue("addCueAtPointer", args, index_form, read_show);
  // Must come after the two add-cue branches, the only ones with an index form. Without it
  // "go/index" would be taken for "go".
  if (index_form) return std::nullopt;

  constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPlain{{{"go", "go"},
                                                                               {"back", "back"},
                                                                               {"undo", "undo"},
                                                                               {"redo", "redo"},
                                                                               {"save", "save"},
                                                                               {"reset-show", "resetShow"},
                                                                               {"zoom/in", "zoomIn"},
                                                                               {"zoom/out", "zoomOut"}}};
  // Arguments are ignored for these names, so "go" sent with an Int 1 is still a plain go.
  for (const auto& [address, name] : kPlain)
    if (rest == address) return OscResult<object>(behaviour(name));
  if (rest == "zoom") return zoom(args);
  if (rest == "page") {
    if (args.size() != 1) return OscResult<object>(osc_fail(expected_arguments_text(1)));
    auto page = read_page_number_arg(args);
    if (!page) return OscResult<object>(page.failure());
    object out = behaviour("gotoPage");
    out["page"] = *page;
    return OscResult<object>(std::move(out));
  }
  if (rest == "page/down" || rest == "page/up") return page_step(rest, args);
  if (rest == "go-to-cue") {
    if (args.size() != 1) return OscResult<object>(osc_fail(expected_arguments_text(1)));
    auto number = read_cue_number_arg(args[0]);
    if (!number) return OscResult<object>(number.failure());
    object out = behaviour("goToCue");
    out["cueNumber"] = *number;
    return OscResult<object>(std::move(out));
  }
  if (rest == "scroll/delta") return scroll(args, true);
  if (rest == "scroll/position") return scroll(args, false);
  return std::nullopt;
}

}  // namespace wrenfold::osc
