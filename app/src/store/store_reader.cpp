#include "store/store_reader.hpp"

#include <exception>
#include <utility>

#include "json/json_guard.hpp"

namespace zorv::store {

std::string describe_event(const Event& event) {
  switch (event.kind) {
    case EventKind::kNull:
      return "null";
    case EventKind::kBool:
      return event.flag ? "boolean `true`" : "boolean `false`";
    case EventKind::kInteger:
      return "integer `" + std::to_string(event.integer) + "`";
    case EventKind::kUnsigned:
      return "integer `" + std::to_string(event.unsigned_integer) + "`";
    case EventKind::kFloat:
      return "floating point `" + nlohmann::json(event.floating).dump() + "`";
    case EventKind::kString:
      return "string " + nlohmann::json(*event.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case EventKind::kObject:
      return "map";
    case EventKind::kArray:
      return "sequence";
  }
  return "value";
}

bool Frame::on_key(StoreReader& reader, std::string&) { return reader.fail("unexpected key in a sequence"); }

StoreReader::StoreReader(RootReader read_root, std::size_t max_depth)
    : read_root_(std::move(read_root)), max_depth_(max_depth) {}

bool StoreReader::fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message);
  }
  return false;
}

bool StoreReader::fail_type(const Event& met, std::string_view expected) {
  return fail("invalid type: " + describe_event(met) + ", expected " + std::string(expected));
}

void StoreReader::push(std::unique_ptr<Frame> frame) { frames_.push_back(std::move(frame)); }

bool StoreReader::value(const Event& event) {
  if (failed_) return false;
  if (skip_depth_ > 0) return true;
  if (skip_pending_) {
    skip_pending_ = false;
    if (event.is_container()) skip_depth_ = 1;
    return true;
  }
  if (frames_.empty()) {
    if (root_done_) return fail("trailing characters");
    root_done_ = true;
    return read_root_(*this, event);
  }
  // The frame may push a child; the reference stays valid because frames_ holds pointers.
  Frame& top = *frames_.back();
  return top.on_value(*this, event);
}

bool StoreReader::open(EventKind kind) {
  if (failed_) return false;
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  if (!skip_pending_ && ++depth_ > max_depth_) return fail("recursion limit exceeded");
  const bool skipped = skip_pending_;
  const std::size_t frames_before = frames_.size();
  Event event;
  event.kind = kind;
  if (!value(event)) return false;
  // A codec that accepts a container must open a frame for it; anything else would let the
  // container's members reach the wrong frame.
  if (!skipped && frames_.size() != frames_before + 1) return fail("internal: container without a frame");
  return true;
}

bool StoreReader::close() {
  if (failed_) return false;
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  if (frames_.empty()) return fail("unbalanced end of container");
  --depth_;
  std::unique_ptr<Frame> frame = std::move(frames_.back());
  const bool ok = frame->on_end(*this);
  frames_.pop_back();
  return ok;
}

bool StoreReader::null() { return value(Event{}); }

bool StoreReader::boolean(bool v) {
  Event event;
  event.kind = EventKind::kBool;
  event.flag = v;
  return value(event);
}

bool StoreReader::number_integer(std::int64_t v) {
  Event event;
  if (v >= 0) {
    event.kind = EventKind::kUnsigned;
    event.unsigned_integer = static_cast<std::uint64_t>(v);
  } else {
    event.kind = EventKind::kInteger;
    event.integer = v;
  }
  return value(event);
}

bool StoreReader::number_unsigned(std::uint64_t v) {
  Event event;
  event.kind = EventKind::kUnsigned;
  event.unsigned_integer = v;
  return value(event);
}

bool StoreReader::number_float(double v, const std::string&) {
  Event event;
  event.kind = EventKind::kFloat;
  event.floating = v;
  return value(event);
}

bool StoreReader::string(std::string& v) {
  Event event;
  event.kind = EventKind::kString;
  event.text = &v;
  return value(event);
}

bool StoreReader::binary(nlohmann::json::binary_t&) { return fail("binary values are not JSON"); }

bool StoreReader::start_object(std::size_t) { return open(EventKind::kObject); }

bool StoreReader::key(std::string& v) {
  if (failed_) return false;
  if (skip_depth_ > 0) return true;
  if (frames_.empty()) return fail("unexpected key");
  return frames_.back()->on_key(*this, v);
}

bool StoreReader::end_object() { return close(); }

bool StoreReader::start_array(std::size_t) { return open(EventKind::kArray); }

bool StoreReader::end_array() { return close(); }

bool StoreReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
  return fail(ex.what());
}

bool read_json_text(std::string_view text, StoreReader& reader) {
  // The reader counts depth itself: the values of undeclared keys are skipped without a limit.
  if (const std::optional<json::TextFault> fault = json::check_json_text(text, std::nullopt)) {
    return reader.fail(std::string(json::describe(*fault)));
  }
  try {
    const bool ok =
        nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, true, false);
    if (!ok) return reader.fail("invalid JSON");
  } catch (const std::exception& e) {
    return reader.fail(e.what());
  }
  if (!reader.finished()) return reader.fail("incomplete JSON");
  return true;
}

namespace {

// One container of the walk and the position of its next member.
struct WalkStep {
  const nlohmann::json* container;
  nlohmann::json::const_iterator next;
};

bool emit_scalar(const nlohmann::json& v, StoreReader& reader) {
  using Type = nlohmann::json::value_t;
  switch (v.type()) {
    case Type::null:
      return reader.null();
    case Type::boolean:
      return reader.boolean(v.get<bool>());
    case Type::number_integer:
      return reader.number_integer(v.get<std::int64_t>());
    case Type::number_unsigned:
      return reader.number_unsigned(v.get<std::uint64_t>());
    case Type::number_float:
      return reader.number_float(v.get<double>(), std::string());
    case Type::string: {
      std::string copy = v.get<std::string>();
      return reader.string(copy);
    }
    default:
      return reader.fail("not a JSON value");
  }
}

}  // namespace

bool read_json_value(const nlohmann::json& root, StoreReader& reader) {
  std::vector<WalkStep> steps;
  // Emits one value: a scalar at once, a container by opening it and queueing its members.
  auto enter = [&](const nlohmann::json& v) {
    if (v.is_object()) {
      steps.push_back({&v, v.cbegin()});
      return reader.start_object(v.size());
    }
    if (v.is_array()) {
      steps.push_back({&v, v.cbegin()});
      return reader.start_array(v.size());
    }
    return emit_scalar(v, reader);
  };
  if (!enter(root)) return false;
  while (!steps.empty()) {
    WalkStep& step = steps.back();
    if (step.next == step.container->cend()) {
      const bool is_object = step.container->is_object();
      steps.pop_back();
      if (!(is_object ? reader.end_object() : reader.end_array())) return false;
      continue;
    }
    const auto member = step.next++;
    if (step.container->is_object()) {
      std::string key = member.key();
      if (!reader.key(key)) return false;
    }
    // enter() may grow steps, which would invalidate `step`; nothing below touches it.
    if (!enter(*member)) return false;
  }
  if (!reader.finished()) return reader.fail("incomplete value");
  return true;
}

}  // namespace zorv::store
