// Records as field tables. A record reads from an object (keys in any order, matched exactly,
// undeclared keys skipped, a declared key twice fails, a missing required key fails) or from a
// positional array of its fields in declared order (missing trailing fields only when they are
// defaulted; more values than fields fail). It is written as an object with every field in
// declared order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "store/store_codec.hpp"

namespace zorv::store {

enum class FieldKind : std::uint8_t {
  kRequired,   // the key must be there; so must its element in a positional array
  kOptional,   // an absent key reads as absent (the type is std::optional); the element must be there
  kDefaulted,  // an absent key or a missing trailing element keeps the record's default
};

template <class Rec>
struct Field {
  std::string_view key;
  FieldKind kind;
  bool (*read)(StoreReader&, Rec&, const Event&);
  void (*write)(zorv::json::OrderedJsonWriter&, const Rec&);
};

template <class Rec>
struct RecordForm {
  constexpr RecordForm(std::string_view record_name, std::span<const Field<Rec>> record_fields)
      : name(record_name), fields(record_fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].kind != FieldKind::kDefaulted) min_positional = i + 1;
    }
  }

  std::string_view name;  // "ConfigRecord": faults name the record as "struct ConfigRecord"
  std::span<const Field<Rec>> fields;
  std::size_t min_positional = 0;
};

template <class>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
  using Record = C;
  using Value = T;
};

// field<&Meter::total>("total", FieldKind::kRequired): the member, read and written by the codec
// of its type (or by the codec given).
template <auto Member, class FieldCodec = Codec<typename MemberPointer<decltype(Member)>::Value>>
constexpr Field<typename MemberPointer<decltype(Member)>::Record> field(std::string_view key, FieldKind kind) {
  using Rec = typename MemberPointer<decltype(Member)>::Record;
  return Field<Rec>{
      key, kind,
      [](StoreReader& reader, Rec& record, const Event& event) {
        return FieldCodec::read(reader, record.*Member, event);
      },
      [](zorv::json::OrderedJsonWriter& writer, const Rec& record) { FieldCodec::write(writer, record.*Member); }};
}

template <class Rec>
class RecordObjectFrame final : public Frame {
 public:
  RecordObjectFrame(const RecordForm<Rec>& form, Rec& target) : form_(form), target_(target) {}

  bool on_key(StoreReader& reader, std::string& key) override {
    for (std::size_t i = 0; i < form_.fields.size(); ++i) {
      if (form_.fields[i].key != key) continue;
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (seen_ & bit) return reader.fail("duplicate field `" + key + "`");
      seen_ |= bit;
      pending_ = i;
      return true;
    }
    reader.skip_next_value();
    return true;
  }
  bool on_value(StoreReader& reader, const Event& event) override {
    return form_.fields[pending_].read(reader, target_, event);
  }
  bool on_end(StoreReader& reader) override {
    for (std::size_t i = 0; i < form_.fields.size(); ++i) {
      if (form_.fields[i].kind == FieldKind::kRequired && !(seen_ & (std::uint64_t{1} << i))) {
        return reader.fail("missing field `" + std::string(form_.fields[i].key) + "`");
      }
    }
    return true;
  }

 private:
  const RecordForm<Rec>& form_;
  Rec& target_;
  std::uint64_t seen_ = 0;
  std::size_t pending_ = 0;
};

template <class Rec>
class RecordArrayFrame final : public Frame {
 public:
  RecordArrayFrame(const RecordForm<Rec>& form, Rec& target) : form_(form), target_(target) {}

  bool on_value(StoreReader& reader, const Event& event) override {
    if (next_ >= form_.fields.size()) {
      return reader.fail("invalid length " + std::to_string(next_ + 1) + ", expected fewer elements in array");
    }
    return form_.fields[next_++].read(reader, target_, event);
  }
  bool on_end(StoreReader& reader) override {
    if (next_ < form_.min_positional) {
      return reader.fail("invalid length " + std::to_string(next_) + ", expected struct " + std::string(form_.name) +
                         " with " + std::to_string(form_.fields.size()) + " elements");
    }
    return true;
  }

 private:
  const RecordForm<Rec>& form_;
  Rec& target_;
  std::size_t next_ = 0;
};

template <class Rec>
bool read_record(StoreReader& reader, Rec& target, const Event& event, const RecordForm<Rec>& form) {
  if (event.kind == EventKind::kObject) {
    reader.push(std::make_unique<RecordObjectFrame<Rec>>(form, target));
    return true;
  }
  if (event.kind == EventKind::kArray) {
    reader.push(std::make_unique<RecordArrayFrame<Rec>>(form, target));
    return true;
  }
  return reader.fail_type(event, "struct " + std::string(form.name));
}

template <class Rec>
void write_record(zorv::json::OrderedJsonWriter& writer, const Rec& record, const RecordForm<Rec>& form) {
  writer.begin_object();
  for (const Field<Rec>& f : form.fields) {
    writer.key(f.key);
    f.write(writer, record);
  }
  writer.end_object();
}

}  // namespace zorv::store

// Defines the Codec<Type> declared in a record header through the record's form; used once per
// record in the .cpp that holds its field table.
#define ZORV_STORE_RECORD_CODEC(Type, form)                                           \
  bool Codec<Type>::read(StoreReader& reader, Type& target, const Event& event) {     \
    return read_record(reader, target, event, form);                                  \
  }                                                                                   \
  void Codec<Type>::write(zorv::json::OrderedJsonWriter& writer, const Type& value) { \
    write_record(writer, value, form);                                                \
  }
