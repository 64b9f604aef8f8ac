/*
 * Turns the raw JSON of a show file whose schema version is already known into the current show,
 * its PDF text and its backend data. The switch in read_generation picks, per version, the show
 * type, the spelling of the envelope keys and, for older versions, the function that reads the
 * show. The envelope is decoded first, and a decoding error ends the read. The show alone is then
 * moved through the carry_forward chain, while the PDF text and backend data pass through as read.
 */
#include "common/showfile_read/read_generation.hpp"

#include "common/legacy/v0_10_0/records.hpp"
#include "common/legacy/v0_10_0/show_file_reader.hpp"
#include "common/legacy/v0_7_1/show_file_reader.hpp"
#include "common/legacy/v0_8_3/show_file_reader.hpp"
#include "common/legacy/v0_8_5/show_file_reader.hpp"
#include "common/legacy/v0_9_2/show_file_reader.hpp"
#include "common/legacy/v0_9_3/show_file_reader.hpp"
#include "common/legacy/v0_9_4/show_file_reader.hpp"
#include "common/legacy/v0_9_5/show_file_reader.hpp"
#include "common/legacy/v0_9_6/show_file_reader.hpp"
#include "common/migrations/early_steps.hpp"
#include "common/migrations/later_steps.hpp"
#include "common/migrations/v0_10_2_to_v0_10_3.hpp"
#include "common/migrations/v0_10_3_to_v0_11_0.hpp"
#include "common/migrations/v0_11_0_to_v0_12_0.hpp"
#include "common/migrations/v0_12_0_to_v0_12_1.hpp"
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy {
// The current show member is read by the current show's own reader.
template <>
struct Codec<ShowFile> {
  // The specialization has to stand ahead of the read_envelope instantiations below, because C++
  // does not allow an explicit specialization to be declared after a use that would instantiate
  // the template implicitly.
  static ReadResult<ShowFile> read(const json::value& v) { return deserialize_show_file_from_value(v); }
  static json::value write(const ShowFile& show) { return show_file_to_value(show); }
};
}  // namespace wrenfold::legacy

namespace wrenfold {

namespace {

// Reads the envelope with the generation's show reader, then `migrate` runs every remaining step.
// Every generation's show document codec is compiled in its own library, so this unit expands
// only the envelopes: expanding the show codecs here as well made it the slowest of the build.
template <class Show, EnvelopeKeys Keys, ShowReader<Show> ReadShow, class Migrate>
base::Result<MigratedEnvelope, std::string> read_envelope(const boost::json::value& raw, Migrate&& migrate) {
  auto envelope = legacy::read_value<EncodedWfxFile<Show, Keys, ReadShow>>(raw);
  // The reader's text is passed on without a prefix; callers and tests compare it word for word.
  if (!envelope) return base::Err(std::move(envelope).error());
  auto& file = *envelope;
  // Only show_file is moved out here, so pdf and backend_data are still intact when the result is
  // put together below.
  auto show = migrate(std::move(file.show_file));
  if (!show) return base::Err(std::move(show).error());
  return MigratedEnvelope{std::move(*show), std::move(file.pdf), file.backend_data};
}

// The usual form, for versions whose show type alone decides the first migration step.
template <class Show, EnvelopeKeys Keys = EnvelopeKeys::Camel, ShowReader<Show> ReadShow = nullptr>
base::Result<MigratedEnvelope, std::string> read_envelope(const boost::json::value& raw) {
  return read_envelope<Show, Keys, ReadShow>(raw, [](Show show) {
    using migrations::carry_forward;
    // Overload resolution on Show picks the entry point into the chain: a v0_10_2::ShowFile starts
    // with the step to V0_10_3 and never meets the earlier ones.
    return carry_forward(std::move(show));
  });
}

// V0_7_5 files hold the V0_7_1 show, so a V0_7_1 file's show takes the first step explicitly.
migrations::CurrentShow carry_forward_v0_7_1(legacy::v0_7_1::ShowFile show) {
  // carry_forward also accepts the unconverted V0_7_1 show, since the V0_7_5 case relies on that,
  // so dropping the migrate call would still compile and would silently skip the first step.
  return migrations::carry_forward(migrations::migrate_v0_7_1_to_v0_7_5(std::move(show)));
}

}  // namespace

// The version argument alone decides the reader; a schemaVersion member inside raw is not
// consulted here. A wrong version therefore shows up as a parse error of the chosen generation.
base::Result<MigratedEnvelope, std::string> read_generation(FileSchemaVersion version, const boost::json::value& raw) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a version is added.
  switch (version) {
    case FileSchemaVersion::V0_13_0:
      return read_envelope<ShowFile>(raw);
    case FileSchemaVersion::V0_12_4:
      return read_envelope<legacy::v0_12_4::ShowFile>(raw);
    case FileSchemaVersion::V0_12_2:
      return read_envelope<legacy::v0_12_2::ShowFile>(raw);
    case FileSchemaVersion::V0_12_1:
      return read_envelope<legacy::v0_12_1::ShowFile>(raw);
    case FileSchemaVersion::V0_12_0:
      return read_envelope<legacy::v0_12_0::ShowFile>(raw);
    case FileSchemaVersion::V0_11_0:
      return read_envelope<legacy::v0_11_0::ShowFile>(raw);
    case FileSchemaVersion::V0_10_3:
      return read_envelope<legacy::v0_10_3::ShowFile>(raw);
    case FileSchemaVersion::V0_10_2:
      return read_envelope<legacy::v0_10_2::ShowFile>(raw);
    case FileSchemaVersion::V0_10_1:
    case FileSchemaVersion::V0_10_0:
      // Both V0_10 versions named here share one show type and one reader. Camel is spelled out
      // only because the reader is the template argument after it.
      return read_envelope<legacy::v0_10_0::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_10_0>(raw);
    case FileSchemaVersion::V0_9_6:
      return read_envelope<legacy::v0_9_6::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_9_6>(raw);
    case FileSchemaVersion::V0_9_5:
      return read_envelope<legacy::v0_9_5::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_9_5>(raw);
    case FileSchemaVersion::V0_9_4:
      return read_envelope<legacy::v0_9_4::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_9_4>(raw);
    case FileSchemaVersion::V0_9_3:
      return read_envelope<legacy::v0_9_3::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_9_3>(raw);
    case FileSchemaVersion::V0_9_2:
      return read_envelope<legacy::v0_9_2::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_9_2>(raw);
    case FileSchemaVersion::V0_8_5:
      return read_envelope<legacy::v0_8_5::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_8_5>(raw);
    case FileSchemaVersion::V0_8_3:
      return read_envelope<legacy::v0_8_3::ShowFile, EnvelopeKeys::Camel,
                           &legacy::deserialize_show_file_from_value_v0_8_3>(raw);
    case FileSchemaVersion::V0_7_5:
      // The show type is that of V0_7_1, but the envelope is not: V0_7_5 requires `app_version`,
      // which a V0_7_1 file does without.
      return read_envelope<legacy::v0_7_1::ShowFile, EnvelopeKeys::V0_7_5,
                           &legacy::deserialize_show_file_from_value_v0_7_5>(raw);
    case FileSchemaVersion::V0_7_1:
      // The explicit migrate argument tells this version apart from V0_7_5; with the same show
      // type, overload resolution could not.
      return read_envelope<legacy::v0_7_1::ShowFile, EnvelopeKeys::V0_7_1,
                           &legacy::deserialize_show_file_from_value_v0_7_1>(raw, carry_forward_v0_7_1);
  }
  return base::Err(std::string("unknown schema version"));  // not reached: every version is named above
}

}  // namespace wrenfold
