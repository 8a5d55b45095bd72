#include "json/ordered_json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "text.hpp"

namespace zorv::json {

void append_json_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "-8.12e+02"; then laid out by our rule.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole, std::string::npos);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
}

std::string format_json_float(double value) {
  std::string out;
  append_json_float(out, value);
  return out;
}

void OrderedJsonWriter::separate() {
  if (needs_comma_) out_ += ',';
  needs_comma_ = true;
}

void OrderedJsonWriter::begin_object() {
  separate();
  out_ += '{';
  needs_comma_ = false;
  ++depth_;
}

void OrderedJsonWriter::end_object() {
  out_ += '}';
  needs_comma_ = true;
  --depth_;
}

void OrderedJsonWriter::begin_array() {
  separate();
  out_ += '[';
  needs_comma_ = false;
  ++depth_;
}

void OrderedJsonWriter::end_array() {
  out_ += ']';
  needs_comma_ = true;
  --depth_;
}

void OrderedJsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  needs_comma_ = false;
}

void OrderedJsonWriter::null() {
  separate();
  out_ += "null";
}

void OrderedJsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void OrderedJsonWriter::integer(std::int64_t value) {
  separate();
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
}

void OrderedJsonWriter::unsigned_integer(std::uint64_t value) {
  separate();
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
}

void OrderedJsonWriter::floating(double value) {
  separate();
  append_json_float(out_, value);
}

void OrderedJsonWriter::text(std::string_view value) {
  separate();
  append_json_string(out_, value);
}

namespace {

// Levels of nesting in a value (a scalar has none), counted without recursion; stops counting
// once `limit` is passed.
std::size_t nesting_of(const nlohmann::json& root, std::size_t limit) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [value, level] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, level);
    if (deepest > limit) return deepest;
    for (const nlohmann::json& child : *value) pending.emplace_back(&child, level + 1);
  }
  return deepest;
}

}  // namespace

void OrderedJsonWriter::free_form(const nlohmann::json& root) {
  using Type = nlohmann::json::value_t;
  if (depth_ + nesting_of(root, kMaxWrittenDepth) > kMaxWrittenDepth) {
    null();
    return;
  }
  struct Step {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Step> steps;
  auto emit = [&](const nlohmann::json& v) {
    switch (v.type()) {
      case Type::object:
        begin_object();
        steps.push_back({&v, v.cbegin()});
        break;
      case Type::array:
        begin_array();
        steps.push_back({&v, v.cbegin()});
        break;
      case Type::boolean:
        boolean(v.get<bool>());
        break;
      case Type::number_integer:
        integer(v.get<std::int64_t>());
        break;
      case Type::number_unsigned:
        unsigned_integer(v.get<std::uint64_t>());
        break;
      case Type::number_float:
        floating(v.get<double>());
        break;
      case Type::string:
        text(v.get_ref<const std::string&>());
        break;
      default:
        null();
        break;  // null, and binary or discarded values, which JSON text cannot hold
    }
  };
  emit(root);
  while (!steps.empty()) {
    Step& step = steps.back();
    if (step.next == step.container->cend()) {
      const bool is_object = step.container->is_object();
      steps.pop_back();
      is_object ? end_object() : end_array();
      continue;
    }
    const auto member = step.next++;
    if (step.container->is_object()) key(member.key());
    emit(*member);  // may grow steps; `step` is not used after this
  }
}

}  // namespace zorv::json
