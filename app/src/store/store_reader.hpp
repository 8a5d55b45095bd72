// The event-driven reader under every store record. The JSON text goes through nlohmann's SAX
// parser (iterative, it reports every key), never its DOM: a declared key given twice must be
// refused, and the value of an undeclared key must be skipped without building it or recursing
// into it. Codecs turn the events into records; containers push a Frame that receives the
// events one level below them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorv::store {

// Arrays and objects nest at most this deep, the top-level value being level 1.
inline constexpr std::size_t kMaxStoreDepth = 127;

enum class EventKind : std::uint8_t { kNull, kBool, kInteger, kUnsigned, kFloat, kString, kObject, kArray };

// The first event of one value. kObject and kArray open a container: the codec that accepts
// one must push a Frame for its members.
struct Event {
  EventKind kind = EventKind::kNull;
  bool flag = false;
  std::int64_t integer = 0;            // kInteger: negative values only
  std::uint64_t unsigned_integer = 0;  // kUnsigned: every value from 0 up
  double floating = 0;                 // kFloat: any number with a fraction or an exponent, or beyond 64 bits
  // kString: the parser's own buffer. Codecs copy it: moving it out would make the parser
  // regrow its buffer for every string.
  std::string* text = nullptr;

  bool is_container() const { return kind == EventKind::kObject || kind == EventKind::kArray; }
};

// "integer `-1`", "string \"x\"", "map", ...: how a fault names the value it met.
std::string describe_event(const Event& event);

class StoreReader;

// One open container. The reader hands it the keys and values one level below it, and its end.
class Frame {
 public:
  virtual ~Frame() = default;
  virtual bool on_key(StoreReader& reader, std::string& key);
  virtual bool on_value(StoreReader& reader, const Event& event) = 0;
  virtual bool on_end(StoreReader& reader) = 0;
};

// The SAX handler. Every method returns false once the read has failed, which stops the parser.
class StoreReader {
 public:
  using RootReader = std::function<bool(StoreReader&, const Event&)>;

  StoreReader(RootReader read_root, std::size_t max_depth = kMaxStoreDepth);

  // Records the first fault and returns false, so codecs can `return reader.fail(...)`.
  bool fail(std::string message);
  // "invalid type: <what met>, expected <expected>".
  bool fail_type(const Event& met, std::string_view expected);
  void push(std::unique_ptr<Frame> frame);
  // The next value is the value of an undeclared key: it is counted through, not read.
  void skip_next_value() { skip_pending_ = true; }

  const std::string& error() const { return error_; }
  bool finished() const { return root_done_ && frames_.empty(); }

  // nlohmann's SAX interface.
  bool null();
  bool boolean(bool value);
  bool number_integer(std::int64_t value);
  bool number_unsigned(std::uint64_t value);
  bool number_float(double value, const std::string& text);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(std::string& value);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex);

 private:
  bool value(const Event& event);
  bool open(EventKind kind);
  bool close();

  RootReader read_root_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::size_t skip_depth_ = 0;  // > 0 while inside a skipped container
  bool skip_pending_ = false;
  bool root_done_ = false;
  bool failed_ = false;
  std::string error_;
  std::vector<std::unique_ptr<Frame>> frames_;
};

// Runs the reader over a whole JSON text: one value, only space, tab, LF or CR around it; what
// json::check_json_text refuses (a NUL byte, a byte-order mark, bytes that are not UTF-8) fails.
bool read_json_text(std::string_view text, StoreReader& reader);

// Runs the reader over a value already parsed (a service reply or a command argument), in which
// a repeated key has kept its last value. The walk is iterative, so any depth is safe.
bool read_json_value(const nlohmann::json& value, StoreReader& reader);

}  // namespace zorv::store
