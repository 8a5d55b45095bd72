// Small helpers shared by the store's tests: whole files, keys, record ids and nested JSON texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_data.hpp"
#include "store/vault_key_loader.hpp"

namespace zorv::store::testing {

// The whole file; empty when it cannot be read.
inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in{p, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

inline bool is_lower_hex_64(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

inline KeyBytes key_of(std::uint8_t fill) {
  KeyBytes key;
  key.fill(fill);
  return key;
}

inline std::vector<std::string> ids_of(const StoreData& data) {
  std::vector<std::string> ids;
  for (const ConfigRecord& r : data.records) ids.push_back(r.config_id);
  return ids;
}

// `inner` inside `levels` pairs of `open` and `close`.
inline std::string nested(std::string_view open, std::string_view close, std::size_t levels,
                          std::string_view inner = "") {
  std::string out;
  out.reserve(levels * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < levels; ++i) out += open;
  out += inner;
  for (std::size_t i = 0; i < levels; ++i) out += close;
  return out;
}

}  // namespace zorv::store::testing
