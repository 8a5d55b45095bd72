// The one compact JSON writer of records with a declared key order: the store file, and the page's
// answers, which carry the same records in the same form. It writes what it is told in the order
// it is told; free-form values come out with sorted keys. nlohmann's dump is not used: its float
// form (1e-05, 1e+15) differs from the store's and its escaping of "/" and of controls differs too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/json_string.hpp"

namespace zorv::json {

// The store's form of a double, which the page's answers share: the shortest digits that read
// back to the same value; plain notation from 0.00001 up to below 1e16 with ".0" after a whole
// number (812.0, 0.25, 0.0), otherwise one digit, the rest after a point, then e+NN or e-N
// (1e+16, 2.5e-6). Non-finite values, which JSON cannot hold, are written as null.
void append_json_float(std::string& out, double value);
std::string format_json_float(double value);

// The deepest nesting any reader of these texts accepts (the store's reader among them).
inline constexpr std::size_t kMaxWrittenDepth = 127;

class OrderedJsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // A member's key; the next value written is its value.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void floating(double value);
  void text(std::string_view value);
  // Any JSON value, objects with their keys in ascending byte order, written iteratively. A value
  // that would nest deeper than kMaxWrittenDepth where it stands is written as null: the file must
  // always read back, and one such value would otherwise make the whole store unreadable.
  void free_form(const nlohmann::json& value);

  const std::string& output() const { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

 private:
  void separate();

  std::string out_;
  bool needs_comma_ = false;
  std::size_t depth_ = 0;  // containers open around the next value
};

}  // namespace zorv::json
