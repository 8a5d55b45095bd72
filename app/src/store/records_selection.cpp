/*
 * Reads and writes a selection as an object with mode and id or, on reading only, as an array of
 * the two. The codec looks at the opening event and pushes the matching frame, which gets the
 * events that follow and collects them in a SelectionParts. When the object or array ends,
 * finish() checks mode and id against each other and only then assigns the target. The frames hold
 * the target by reference, so it must outlive the reading.
 */
#include "store/records_selection.hpp"

#include <memory>

namespace zorv::store {

std::string_view selection_mode_name(SelectionMode mode) {
  switch (mode) {
    case SelectionMode::kAuto:
      return "auto";
    case SelectionMode::kLocation:
      return "location";
    case SelectionMode::kImported:
      return "imported";
  }
  // Reached only by a value outside the three enumerators; the switch has no default branch, so a
  // compiler can warn when a new mode is not handled.
  return "auto";
}

namespace {

// Also part of the length faults: ["auto"] gives "invalid length 1, expected adjacently tagged
// enum Selection with 2 elements".
constexpr std::string_view kExpected = "adjacently tagged enum Selection";

// "id" is read before the mode may be known, so its value is held and checked at the end.
class SelectionParts {
 public:
  // Checks the type at once but leaves the fit with the mode to finish(). A number is therefore
  // refused even beside "auto", while a text is copied and kept, as in
  // {"id":"42","mode":"location"}.
  bool read_id(StoreReader& reader, const Event& event) {
    if (event.kind == EventKind::kNull) {
      id_state_ = IdState::kNull;
      return true;
    }
    if (event.kind == EventKind::kString) {
      id_state_ = IdState::kText;
      id_ = *event.text;
      return true;
    }
    return reader.fail_type(event, "a string or null");
  }

  // Runs once, at the end of the object or array, since it moves the id out. Absent and null ids
  // are told apart only for the fault's detail: both are fine for auto and both fail for the other
  // modes.
  bool finish(StoreReader& reader, Selection& target) {
    if (!has_mode_) return reader.fail("missing field `mode`");
    if (mode_ == SelectionMode::kAuto) {
      // The state decides, not the content, so an empty text beside "auto" is refused as well.
      if (id_state_ == IdState::kText) return reader.fail("invalid type: string, expected unit variant `auto`");
      target = Selection::automatic();
      return true;
    }
    if (id_state_ == IdState::kAbsent) return reader.fail("missing field `id`");
    if (id_state_ == IdState::kNull) return reader.fail("invalid type: null, expected a string");
    target = Selection{mode_, std::move(id_)};
    return true;
  }

  // Starts as kAuto, which is also a real answer, so has_mode_ and not this value tells whether a
  // mode was given.
  SelectionMode mode_ = SelectionMode::kAuto;
  bool has_mode_ = false;

 private:
  enum class IdState { kAbsent, kNull, kText };
  IdState id_state_ = IdState::kAbsent;
  std::string id_;
};

class SelectionObjectFrame final : public Frame {
 public:
  explicit SelectionObjectFrame(Selection& target) : target_(target) {}

  bool on_key(StoreReader& reader, std::string& key) override {
    if (key == "mode") {
      // The flag is set at the key, so a second "mode" stops the reading before its value is seen.
      if (parts_.has_mode_) return reader.fail("duplicate field `mode`");
      parts_.has_mode_ = true;
      pending_ = Pending::kMode;
    } else if (key == "id") {
      if (seen_id_) return reader.fail("duplicate field `id`");
      seen_id_ = true;
      pending_ = Pending::kId;
    } else {
      // Without the skip, the unknown key's value would reach on_value and be taken for whatever
      // pending_ last named: in {"mode":"location","id":"","x":[1]} the array would be read as
      // another id.
      reader.skip_next_value();
    }
    return true;
  }
  bool on_value(StoreReader& reader, const Event& event) override {
    // The mode may be a text or {"imported":null}; the codec pushes a frame for the latter,
    // which fills mode_ before this frame ends.
    if (pending_ == Pending::kMode) return Codec<SelectionMode>::read(reader, parts_.mode_, event);
    return parts_.read_id(reader, event);
  }
  bool on_end(StoreReader& reader) override { return parts_.finish(reader, target_); }

 private:
  enum class Pending { kMode, kId };
  Selection& target_;
  SelectionParts parts_;
  Pending pending_ = Pending::kMode;
  bool seen_id_ = false;
};

// [mode, content]: exactly two elements, the mode a plain text.
class SelectionArrayFrame final : public Frame {
 public:
  explicit SelectionArrayFrame(Selection& target) : target_(target) {}

  bool on_value(StoreReader& reader, const Event& event) override {
    // The count is raised before the branch runs, so a third element already reports length 3.
    switch (count_++) {
      case 0:
        if (event.kind != EventKind::kString) return reader.fail_type(event, "a mode text");
        parts_.has_mode_ = true;
        return read_enum_text(reader, *event.text, parts_.mode_);
      case 1:
        return parts_.read_id(reader, event);
      default:
        return reader.fail("invalid length " + std::to_string(count_) + ", expected " + std::string(kExpected) +
                           " with 2 elements");
    }
  }
  bool on_end(StoreReader& reader) override {
    // Auto needs its second element too: ["auto",null] is complete, ["auto"] is not.
    if (count_ < 2) {
      return reader.fail("invalid length " + std::to_string(count_) + ", expected " + std::string(kExpected) +
                         " with 2 elements");
    }
    return parts_.finish(reader, target_);
  }

 private:
  Selection& target_;
  SelectionParts parts_;
  int count_ = 0;
};

}  // namespace

bool Codec<Selection>::read(StoreReader& reader, Selection& target, const Event& event) {
  if (event.kind == EventKind::kObject) {
    reader.push(std::make_unique<SelectionObjectFrame>(target));
    return true;
  }
  if (event.kind == EventKind::kArray) {
    reader.push(std::make_unique<SelectionArrayFrame>(target));
    return true;
  }
  return reader.fail_type(event, kExpected);
}

void Codec<Selection>::write(zorv::json::OrderedJsonWriter& writer, const Selection& value) {
  writer.begin_object();
  writer.key("mode");
  writer.text(selection_mode_name(value.mode));
  // The id is left out for auto even if the value holds one. Writing it would produce a text that
  // finish() refuses on the next reading.
  if (value.mode != SelectionMode::kAuto) {
    writer.key("id");
    writer.text(value.id);
  }
  writer.end_object();
}

Result<Selection> parse_selection(const nlohmann::json& value) { return read_json_value_as<Selection>(value); }

void serialize_selection(zorv::json::OrderedJsonWriter& writer, const Selection& selection) {
  Codec<Selection>::write(writer, selection);
}

}  // namespace zorv::store
