// Build-time side of the embedded page: compressing files and hashing scripts.
#pragma once

#include <string>
#include <string_view>

namespace zorv::embed {

// Text compresses about fourfold at the top quality; pictures are compressed already, so they get
// a fast setting that stores them at about their own size.
int brotli_quality_for(std::string_view path);

std::string brotli_compress(std::string_view data, int quality);

// "'sha256-" + padded standard base64 of SHA-256(script) + "'": 53 characters.
std::string csp_script_hash(std::string_view script);

std::string sha256_hex(std::string_view data);

}  // namespace zorv::embed
