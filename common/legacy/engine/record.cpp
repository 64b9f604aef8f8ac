#include "common/legacy/engine/record.hpp"

#include <vector>

namespace wrenfold::legacy::detail {

// By key: any order, unknown keys skipped, a repeated key refused, then the absent keys settled
// in declaration order (the first absent required one fails).
bool read_object_fields(const RecordShape& shape, void* record, const json::object& object, ReadError& error) {
  std::vector<bool> seen(shape.count, false);
  for (const auto& entry : object) {
    const std::string_view key(entry.key().data(), entry.key().size());
    for (std::size_t i = 0; i < shape.count; ++i) {
      const FieldEntry& field = shape.fields[i];
      if (field.key != key) continue;
      if (seen[i]) {
        error = duplicate_field(field.key);
        return false;
      }
      seen[i] = true;
      if (!field.read(field.field, record, entry.value(), error)) return false;
      break;
    }
  }
  for (std::size_t i = 0; i < shape.count; ++i) {
    if (seen[i]) continue;
    const FieldEntry& field = shape.fields[i];
    if (field.presence == Presence::Required) {
      error = missing_field(field.key);
      return false;
    }
    field.settle(field.field, record);
  }
  return true;
}

// By position: a missing element is the default of a defaulted member, else too short; more
// elements than members are too many.
bool read_array_fields(const RecordShape& shape, void* record, const json::array& array, ReadError& error) {
  for (std::size_t i = 0; i < shape.count; ++i) {
    const FieldEntry& field = shape.fields[i];
    if (i >= array.size()) {
      if (field.presence == Presence::Defaulted) {
        field.settle(field.field, record);
        continue;
      }
      error = invalid_length(i, struct_expecting_with_length(shape.name, shape.count));
      return false;
    }
    if (!field.read(field.field, record, array[i], error)) return false;
  }
  if (array.size() > shape.count) {
    error = invalid_length(array.size(), "fewer elements in array");
    return false;
  }
  return true;
}

}  // namespace wrenfold::legacy::detail
