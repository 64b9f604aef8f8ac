// Received packets: bundles taken apart in order, each message routed (dispatcher, UI
// behaviours, or ignored), answered with an error where a reply is expected, and logged.
#include <vector>

#include "app/osc/api/osc_ui_behavior.hpp"
#include "app/osc/document/osc_extension.hpp"
#include "app/osc/document/osc_log_target.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold::osc {

void OscExtension::handle_packet(const OscPacket& packet, const OscEndpoint& source) {
  // Walks nested bundles with an explicit stack, so deep nesting in a packet costs heap and not
  // call depth. The pointers point into `packet`, which stays alive for the whole call.
  std::vector<const OscPacket*> stack{&packet};
  while (!stack.empty()) {
    const OscPacket* top = stack.back();
    stack.pop_back();
    if (const auto* bundle = std::get_if<OscBundle>(&top->value)) {
      // Pushed back to front because the stack pops from the end: a bundle [A, [B, C], D] is
      // handled as A, B, C, D.
      for (auto it = bundle->content.rbegin(); it != bundle->content.rend(); ++it) stack.push_back(&*it);
      continue;
    }
    const auto& message = std::get<OscMessage>(top->value);
    OscLogStatus status = OscLogStatus::success();
    if (!starts_with_root(message.address)) {
      log(OscLogLevel::Debug, kOscLogTarget, "Received unknown OSC message");
      status = OscLogStatus::ignored();
    } else {
      const bool expects_reply = is_osc_read_request(message.address);
      // The log records the error either way; the sender is told only when the address was a read
      // request.
      auto fail = [&](std::string text) {
        if (expects_reply) send_api_error(source, text);
        status = OscLogStatus::failed(std::move(text));
      };
      const OscOutcome outcome = handle_osc_messages(message, source);
      if (outcome.kind == OscOutcome::Kind::Error) {
        fail(outcome.error);
      } else if (outcome.kind == OscOutcome::Kind::NotHandled) {
        // Two layers: an empty result means no UI behaviour has this address, an inner error means
        // one matched but failed.
        auto behaviour = handle_osc_ui_behavior(message, [this] { return read_typed_show(); });
        if (!behaviour) {
          fail("Unknown OSC API address: " + message.address);
        } else if (!*behaviour) {
          fail(behaviour->error());
        } else {
          // For document 3 the label starts with "Document:3-"; without that window the event goes
          // to the mobile main window.
          const std::string pdf = "Document:" + std::to_string(host_.document_number()) + "-" +
                                  std::string(document_window_type_text(DocumentWindowType::Pdf));
          const std::string label =
              host_.has_window(pdf) ? pdf : std::string(global_window_label_text(GlobalWindowLabels::MobileMain));
          auto emitted = host_.emit_to_window(label, "osc_ui_behavior", **behaviour);
          if (!emitted) {
            log(OscLogLevel::Error, kOscLogTarget, "Failed to dispatch OSC UI behaviour: " + emitted.error());
            // Set directly and not through `fail`, so the sender gets no reply.
            status = OscLogStatus::failed("Could not dispatch OSC UI behaviour");
          }
        }
      }
    }
    // Pushed last, once the status is final; each message of a bundle gets its own entry, ignored
    // ones included.
    incoming_log_.push({message, std::move(status), source, host_.now(), std::nullopt});
    host_.emit_log_to_document_windows("osc_log_message", incoming_log_.entries());
  }
}

void OscExtension::handle_incoming(const OscIncoming& incoming) { handle_packet(incoming.packet, incoming.source); }

void OscExtension::drain_queue() {
  std::size_t dropped = 0;
  // Empties the queue before handling, so packets arriving meanwhile find it empty, report that
  // through `was_empty`, and wait for the next drain.
  auto items = queue_->take_all(dropped);
  if (dropped > 0)
    log(OscLogLevel::Warning, kOscLogTarget,
        "Dropped " + std::to_string(dropped) + " OSC packet(s): the document's queue of " +
            std::to_string(queue_->capacity()) + " was full");
  for (const auto& item : items) handle_incoming(item);
}

void OscExtension::clear_message_log() {
  incoming_log_.clear();
  host_.emit_log_to_document_windows("osc_log_message", {});
}

}  // namespace wrenfold::osc
