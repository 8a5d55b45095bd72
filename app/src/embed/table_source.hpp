// The generated C++ source that links the compressed files into the program with .incbin (a C
// array of the 9 MB of photos would cost the compiler minutes and gigabytes).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zorv::embed {

struct PackedFile {
  std::string path;                 // "/index.html"
  std::filesystem::path blob_file;  // absolute; named by its content digest, so a changed file
                                    // changes this source text and no compiler cache serves stale bytes
};

std::string embedded_page_source(const std::vector<PackedFile>& files, const std::vector<std::string>& script_hashes);

// A C++ string literal for any bytes.
std::string cpp_string_literal(std::string_view text);

}  // namespace zorv::embed
