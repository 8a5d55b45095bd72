#include "mapper/ip_literal.hpp"

#include <cstddef>

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::mapper {
namespace {

// Appends the 16-bit groups of one side of a "::" (or of a whole address without one). Only the
// last piece of the address may be a dotted IPv4 tail, which counts as two groups.
bool append_groups(std::string_view side, bool may_end_in_ipv4, std::array<std::uint16_t, 8>& groups,
                   std::size_t& count) {
  if (side.empty()) return true;
  while (true) {
    const std::size_t colon = side.find(':');
    const std::string_view piece = side.substr(0, colon);
    const bool is_last = colon == std::string_view::npos;
    if (is_last && may_end_in_ipv4 && piece.find('.') != std::string_view::npos) {
      const std::optional<IpAddress> tail = parse_ipv4_literal(piece);
      if (!tail || count + 2 > groups.size()) return false;
      groups[count++] = static_cast<std::uint16_t>(tail->octets[0] << 8 | tail->octets[1]);
      groups[count++] = static_cast<std::uint16_t>(tail->octets[2] << 8 | tail->octets[3]);
      return true;
    }
    if (piece.empty() || piece.size() > 4 || count == groups.size()) return false;
    std::uint16_t group = 0;
    for (char c : piece) {
      const int v = text::hex_digit_value(c);
      if (v < 0) return false;
      group = static_cast<std::uint16_t>(group << 4 | v);
    }
    groups[count++] = group;
    if (is_last) return true;
    side.remove_prefix(colon + 1);
  }
}

void append_decimal(std::string& out, unsigned value) { out += std::to_string(value); }

void append_hex_group(std::string& out, std::uint16_t group) {
  static constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned nibble = (group >> shift) & 0xF;
    if (nibble != 0 || started || shift == 0) {
      out += kDigits[nibble];
      started = true;
    }
  }
}

bool is_ipv4_mapped(const IpAddress& address) {
  for (std::size_t i = 0; i < 10; ++i) {
    if (address.octets[i] != 0) return false;
  }
  return address.octets[10] == 0xFF && address.octets[11] == 0xFF;
}

}  // namespace

std::optional<IpAddress> parse_ipv4_literal(std::string_view text) {
  IpAddress address;
  for (std::size_t index = 0; index < 4; ++index) {
    const std::size_t dot = text.find('.');
    if ((dot == std::string_view::npos) != (index == 3)) return std::nullopt;
    const auto octet =
        parse_decimal(text.substr(0, dot), {.plus_sign = false, .leading_zeros = false, .max_digits = 3, .max = 255});
    if (!octet) return std::nullopt;
    address.octets[index] = static_cast<std::uint8_t>(*octet);
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  return address;
}

std::optional<IpAddress> parse_ipv6_literal(std::string_view text) {
  std::array<std::uint16_t, 8> head{};
  std::array<std::uint16_t, 8> tail{};
  std::size_t head_count = 0;
  std::size_t tail_count = 0;
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    if (!append_groups(text, true, head, head_count) || head_count != 8) return std::nullopt;
  } else {
    const std::string_view before = text.substr(0, gap);
    const std::string_view after = text.substr(gap + 2);
    if (after.find("::") != std::string_view::npos) return std::nullopt;
    if (!append_groups(before, false, head, head_count)) return std::nullopt;
    if (!append_groups(after, true, tail, tail_count)) return std::nullopt;
    // "::" stands for at least one zero group.
    if (head_count + tail_count > 7) return std::nullopt;
  }
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t i = 0; i < head_count; ++i) groups[i] = head[i];
  for (std::size_t i = 0; i < tail_count; ++i) groups[8 - tail_count + i] = tail[i];
  std::array<std::uint8_t, 16> octets{};
  for (std::size_t i = 0; i < 8; ++i) {
    octets[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    octets[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
  }
  return IpAddress::v6(octets);
}

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
  if (auto v4 = parse_ipv4_literal(text)) return v4;
  return parse_ipv6_literal(text);
}

std::string format_ip_text(const IpAddress& address) {
  std::string out;
  if (!address.is_v6) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0) out += '.';
      append_decimal(out, address.octets[i]);
    }
    return out;
  }
  if (is_ipv4_mapped(address)) {
    out = "::ffff:";
    for (std::size_t i = 12; i < 16; ++i) {
      if (i > 12) out += '.';
      append_decimal(out, address.octets[i]);
    }
    return out;
  }
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) {
    groups[i] = static_cast<std::uint16_t>(address.octets[2 * i] << 8 | address.octets[2 * i + 1]);
  }
  // The first longest run of zero groups; a single zero group is never shortened.
  std::size_t best_start = 8;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_length - 1;
      continue;
    }
    if (i > 0 && i != best_start + best_length) out += ':';
    append_hex_group(out, groups[i]);
  }
  return out;
}

std::string format_host_route(const IpAddress& address) {
  return format_ip_text(address) + (address.is_v6 ? "/128" : "/32");
}

}  // namespace zorv::mapper
