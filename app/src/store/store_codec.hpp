// Codecs: how one C++ type is read from reader events and written by the store writer, with the
// store's rules. Integers accept only JSON integers inside their width (1.0, 1e3 and "1" fail);
// doubles any number; flags only true and false; texts only strings; null only where the type is
// std::optional. Lists are arrays, maps objects whose repeated keys keep their last value.
// Records get their codec from a field table (store_record.hpp); enumerations from EnumTexts.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/ordered_json_writer.hpp"
#include "result.hpp"
#include "store/store_error.hpp"
#include "store/store_reader.hpp"

namespace zorv::store {

// Specialised per type: static bool read(StoreReader&, T&, const Event&) fills the target from
// the value's first event (pushing a Frame for a container); static void write(zorv::json::OrderedJsonWriter&,
// const T&) writes the value.
template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static bool read(StoreReader& reader, bool& target, const Event& event) {
    if (event.kind != EventKind::kBool) return reader.fail_type(event, "a boolean");
    target = event.flag;
    return true;
  }
  static void write(zorv::json::OrderedJsonWriter& writer, bool value) { writer.boolean(value); }
};

template <>
struct Codec<std::string> {
  static bool read(StoreReader& reader, std::string& target, const Event& event) {
    if (event.kind != EventKind::kString) return reader.fail_type(event, "a string");
    target = *event.text;
    return true;
  }
  static void write(zorv::json::OrderedJsonWriter& writer, const std::string& value) { writer.text(value); }
};

template <std::integral I>
constexpr std::string_view integer_width_name() {
  if constexpr (std::is_signed_v<I>) {
    return sizeof(I) == 8 ? "i64" : sizeof(I) == 4 ? "i32" : sizeof(I) == 2 ? "i16" : "i8";
  } else {
    return sizeof(I) == 8 ? "u64" : sizeof(I) == 4 ? "u32" : sizeof(I) == 2 ? "u16" : "u8";
  }
}

template <std::integral I>
requires(!std::same_as<I, bool>) struct Codec<I> {
  static bool read(StoreReader& reader, I& target, const Event& event) {
    if (event.kind == EventKind::kUnsigned) {
      if (event.unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        target = static_cast<I>(event.unsigned_integer);
        return true;
      }
    } else if (event.kind == EventKind::kInteger) {
      if constexpr (std::is_signed_v<I>) {
        if (event.integer >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          target = static_cast<I>(event.integer);
          return true;
        }
      }
    } else {
      return reader.fail_type(event, integer_width_name<I>());
    }
    return reader.fail("invalid value: " + describe_event(event) + ", expected " +
                       std::string(integer_width_name<I>()));
  }
  static void write(zorv::json::OrderedJsonWriter& writer, I value) {
    if constexpr (std::is_signed_v<I>) {
      writer.integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }
};

template <>
struct Codec<double> {
  static bool read(StoreReader& reader, double& target, const Event& event) {
    switch (event.kind) {
      case EventKind::kFloat:
        target = event.floating;
        return true;
      case EventKind::kInteger:
        target = static_cast<double>(event.integer);
        return true;
      case EventKind::kUnsigned:
        target = static_cast<double>(event.unsigned_integer);
        return true;
      default:
        return reader.fail_type(event, "f64");
    }
  }
  static void write(zorv::json::OrderedJsonWriter& writer, double value) { writer.floating(value); }
};

// Null (or, in a record object, an absent key) gives absent; written as null when absent.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(StoreReader& reader, std::optional<T>& target, const Event& event) {
    if (event.kind == EventKind::kNull) {
      target.reset();
      return true;
    }
    target.emplace();
    return Codec<T>::read(reader, *target, event);
  }
  static void write(zorv::json::OrderedJsonWriter& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <class T>
class ListFrame final : public Frame {
 public:
  explicit ListFrame(std::vector<T>& target) : target_(target) {}
  bool on_value(StoreReader& reader, const Event& event) override {
    target_.emplace_back();
    return Codec<T>::read(reader, target_.back(), event);
  }
  bool on_end(StoreReader&) override { return true; }

 private:
  std::vector<T>& target_;
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(StoreReader& reader, std::vector<T>& target, const Event& event) {
    if (event.kind != EventKind::kArray) return reader.fail_type(event, "a sequence");
    target.clear();
    reader.push(std::make_unique<ListFrame<T>>(target));
    return true;
  }
  static void write(zorv::json::OrderedJsonWriter& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& element : value) Codec<T>::write(writer, element);
    writer.end_array();
  }
};

// How a map key is read from and written as an object key.
template <class K>
struct KeyCodec;

template <>
struct KeyCodec<std::string> {
  static bool read(StoreReader&, std::string& key, std::string& target) {
    target = key;
    return true;
  }
  static std::string_view text(const std::string& key) { return key; }
};

template <class Map>
class MapFrame final : public Frame {
 public:
  using Key = typename Map::key_type;
  using Mapped = typename Map::mapped_type;

  explicit MapFrame(Map& target) : target_(target) {}
  bool on_key(StoreReader& reader, std::string& key) override { return KeyCodec<Key>::read(reader, key, key_); }
  bool on_value(StoreReader& reader, const Event& event) override {
    // A repeated key starts again from an empty entry: the last one wins.
    Mapped& slot = target_.insert_or_assign(std::move(key_), Mapped{}).first->second;
    return Codec<Mapped>::read(reader, slot, event);
  }
  bool on_end(StoreReader&) override { return true; }

 private:
  Map& target_;
  Key key_{};
};

template <class Map>
struct MapCodec {
  static bool read(StoreReader& reader, Map& target, const Event& event) {
    if (event.kind != EventKind::kObject) return reader.fail_type(event, "a map");
    target.clear();
    reader.push(std::make_unique<MapFrame<Map>>(target));
    return true;
  }
  static void write(zorv::json::OrderedJsonWriter& writer, const Map& value) {
    writer.begin_object();
    for (const auto& [key, mapped] : value) {
      writer.key(KeyCodec<typename Map::key_type>::text(key));
      Codec<typename Map::mapped_type>::write(writer, mapped);
    }
    writer.end_object();
  }
};

// Ordered maps: std::map over std::string compares bytes as unsigned, so "1200" < "941".
template <class K, class V, class C, class A>
struct Codec<std::map<K, V, C, A>> : MapCodec<std::map<K, V, C, A>> {};

// Hash maps: nothing may rely on their order, but they are written sorted by key text anyway,
// so that two saves of the same store give the same bytes.
template <class K, class V, class H, class E, class A>
struct Codec<std::unordered_map<K, V, H, E, A>> : MapCodec<std::unordered_map<K, V, H, E, A>> {
  using Map = std::unordered_map<K, V, H, E, A>;
  static void write(zorv::json::OrderedJsonWriter& writer, const Map& value) {
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(value.size());
    for (const auto& entry : value) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return KeyCodec<K>::text(a->first) < KeyCodec<K>::text(b->first); });
    writer.begin_object();
    for (const auto* entry : entries) {
      writer.key(KeyCodec<K>::text(entry->first));
      Codec<V>::write(writer, entry->second);
    }
    writer.end_object();
  }
};

// Free-form values: kept as read, integers exact within 64 bits, other numbers double, a repeated
// key keeps its last value. Depth is the reader's limit; objects are written with sorted keys.
template <>
struct Codec<nlohmann::json> {
  static bool read(StoreReader& reader, nlohmann::json& target, const Event& event);
  static void write(zorv::json::OrderedJsonWriter& writer, const nlohmann::json& value) { writer.free_form(value); }
};

// Enumerations: specialise EnumTexts<E> with `static constexpr std::string_view type_name` and
// `static constexpr std::array values` (in declared order) and `static std::string_view
// text(E)`. They read from the text or from {"TEXT":null}; texts match exactly, case included.
template <class E>
struct EnumTexts;

template <class E>
concept StoreEnum = std::is_enum_v<E> && requires {
  EnumTexts<E>::values;
};

// "unknown variant `x`, expected one of `A`, `B`".
std::string unknown_variant_message(std::string_view text, const std::vector<std::string_view>& names);

template <StoreEnum E>
std::optional<E> enum_from_text(std::string_view text) {
  for (E value : EnumTexts<E>::values) {
    if (EnumTexts<E>::text(value) == text) return value;
  }
  return std::nullopt;
}

template <StoreEnum E>
bool read_enum_text(StoreReader& reader, std::string_view text, E& target) {
  if (auto value = enum_from_text<E>(text)) {
    target = *value;
    return true;
  }
  std::vector<std::string_view> names;
  for (E value : EnumTexts<E>::values) names.push_back(EnumTexts<E>::text(value));
  return reader.fail(unknown_variant_message(text, names));
}

// {"TEXT":null}: exactly one member, a known text, a null value.
template <StoreEnum E>
class EnumObjectFrame final : public Frame {
 public:
  explicit EnumObjectFrame(E& target) : target_(target) {}
  bool on_key(StoreReader& reader, std::string& key) override {
    if (++members_ > 1)
      return reader.fail("invalid value: map with more than one key, expected enum " +
                         std::string(EnumTexts<E>::type_name));
    return read_enum_text(reader, key, target_);
  }
  bool on_value(StoreReader& reader, const Event& event) override {
    if (event.kind != EventKind::kNull) return reader.fail_type(event, "unit variant");
    return true;
  }
  bool on_end(StoreReader& reader) override {
    if (members_ == 0)
      return reader.fail("invalid value: empty map, expected enum " + std::string(EnumTexts<E>::type_name));
    return true;
  }

 private:
  E& target_;
  int members_ = 0;
};

template <StoreEnum E>
struct Codec<E> {
  static bool read(StoreReader& reader, E& target, const Event& event) {
    if (event.kind == EventKind::kString) return read_enum_text(reader, *event.text, target);
    if (event.kind == EventKind::kObject) {
      reader.push(std::make_unique<EnumObjectFrame<E>>(target));
      return true;
    }
    return reader.fail_type(event, "enum " + std::string(EnumTexts<E>::type_name));
  }
  static void write(zorv::json::OrderedJsonWriter& writer, E value) { writer.text(EnumTexts<E>::text(value)); }
};

// An enumeration as a map key: its text, exactly.
template <StoreEnum E>
struct KeyCodec<E> {
  static bool read(StoreReader& reader, std::string& key, E& target) { return read_enum_text(reader, key, target); }
  static std::string_view text(E key) { return EnumTexts<E>::text(key); }
};

// Declares the codec of a record whose field table lives in its .cpp (ZORV_STORE_RECORD_CODEC).
#define ZORV_STORE_DECLARE_CODEC(Type)                                           \
  template <>                                                                    \
  struct Codec<Type> {                                                           \
    static bool read(StoreReader& reader, Type& target, const Event& event);     \
    static void write(zorv::json::OrderedJsonWriter& writer, const Type& value); \
  }

// Reads a whole store text as one T; the error code is "STORE_INVALID".
template <class T>
Result<T> read_store_text_as(std::string_view text) {
  T value{};
  StoreReader reader([&value](StoreReader& r, const Event& e) { return Codec<T>::read(r, value, e); });
  if (!read_json_text(text, reader)) return Error{StoreCode::kStoreInvalid, reader.error()};
  return value;
}

// Reads an already parsed value (a reply, an argument) as one T; the error code is "INVALID_RECORD".
template <class T>
Result<T> read_json_value_as(const nlohmann::json& json) {
  T value{};
  StoreReader reader([&value](StoreReader& r, const Event& e) { return Codec<T>::read(r, value, e); });
  if (!read_json_value(json, reader)) return Error{StoreCode::kInvalidRecord, reader.error()};
  return value;
}

// The compact store text of one value.
template <class T>
std::string write_store_text(const T& value) {
  zorv::json::OrderedJsonWriter writer;
  Codec<T>::write(writer, value);
  return writer.take();
}

}  // namespace zorv::store
