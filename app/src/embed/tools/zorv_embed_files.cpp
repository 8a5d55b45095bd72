// Build step: zorv-embed-files <built page folder> <output folder>
// Writes <output>/embedded_page.cpp and the Brotli blobs it links in.
#include <iostream>

#include "embed/pack_dir.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zorv-embed-files <page folder> <output folder>\n";
    return 2;
  }
  const zorv::Result<zorv::embed::PackSummary> summary = zorv::embed::pack_page_dir(argv[1], argv[2]);
  if (!summary) {
    std::cerr << "zorv-embed-files: " << summary.error().code << ": " << summary.error().detail << "\n";
    return 1;
  }
  std::cout << "embedded " << summary->files << " page files from " << argv[1] << " (" << summary->original_bytes
            << " bytes, " << summary->stored_bytes << " stored; " << summary->compressed_now << " compressed now)\n";
  return 0;
}
