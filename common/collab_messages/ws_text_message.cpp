/*
 * Gives the five message records and the WsTextMessage union their JSON form. Each RecordTraits
 * ties a record's keys to its members, and the WsTextMessage functions put the record held by the
 * variant under its kind name. Encoding and decoding are thin entry points over these, so the wire
 * format is changed in the tables, not in them.
 */
#include "common/collab_messages/ws_text_message.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<IntroductionMessage> {
  using T = IntroductionMessage;
  // Appears in error texts, such as "expected struct IntroductionMessage with 3 elements".
  static constexpr std::string_view name = "IntroductionMessage";
  // Keys are written in this order and an array form is read in it, so ["pc","1","Ann"] gives
  // client_name "pc" and username "Ann"; reordering changes both.
  static constexpr auto fields = std::make_tuple(required("client_name", &T::client_name),
                                                 required("client_version", &T::client_version),
                                                 required("username", &T::username));
};
template <>
struct RecordTraits<UsernameConflictMessage> {
  using T = UsernameConflictMessage;
  static constexpr std::string_view name = "UsernameConflictMessage";
  static constexpr auto fields = std::make_tuple(
      required("username", &T::username), required("suggested_collaborator_username", &T::suggested_collaborator_username));
};
template <>
struct RecordTraits<UsernameResolutionMessage> {
  static constexpr std::string_view name = "UsernameResolutionMessage";
  static constexpr auto fields = std::make_tuple(required("username", &UsernameResolutionMessage::username));
};
template <>
struct RecordTraits<UsernameAcceptedMessage> {
  static constexpr std::string_view name = "UsernameAcceptedMessage";
  static constexpr auto fields = std::make_tuple(required("username", &UsernameAcceptedMessage::username));
};
template <>
struct RecordTraits<PresenceUpdateMessage> {
  static constexpr std::string_view name = "PresenceUpdateMessage";
  static constexpr auto fields = std::make_tuple(required("active_usernames", &PresenceUpdateMessage::active_usernames));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(IntroductionMessage)
WF_JSON_RECORD(UsernameConflictMessage)
WF_JSON_RECORD(UsernameResolutionMessage)
WF_JSON_RECORD(UsernameAcceptedMessage)
WF_JSON_RECORD(PresenceUpdateMessage)

namespace {
// Position ties a name to its alternative in WsTextMessage::kind: "UsernameAccepted" is index 3 in
// both. UsernameResolutionMessage and UsernameAcceptedMessage have the same single key, so
// swapping their names would raise no decoding error, yet give the wrong type.
constexpr std::string_view kKindNames[] = {"Introduction", "UsernameConflict", "UsernameResolution",
                                           "UsernameAccepted", "PresenceUpdate"};
}  // namespace

// The union is not a record, so its functions are written out here. All four take the same name
// table, which keeps reading and writing in step.
json::JsonStatus read_json(json::TextIn in, WsTextMessage& out) { return json::read_tagged_union(in, kKindNames, out.kind); }
json::JsonStatus read_json(json::ValueIn in, WsTextMessage& out) { return json::read_tagged_union(in, kKindNames, out.kind); }
void write_json(json::JsonWriter& w, const WsTextMessage& v) { json::write_tagged_union(w, kKindNames, v.kind); }
boost::json::value to_json_value(const WsTextMessage& v) { return json::tagged_union_value(kKindNames, v.kind); }

std::string encode_ws_text_message(const WsTextMessage& message) { return json::write_json_text(message); }

base::Result<WsTextMessage, std::string> decode_ws_text_message(std::string_view text) {
  return json::read_json_text<WsTextMessage>(text);
}

}  // namespace wrenfold
