// zorv-store-check load DIR: prints the text that the next save would write for DIR/store.json,
// or EMPTY when the start-up load would begin with the empty store (the reason on stderr).
// It only reads: the file is never moved or rewritten.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "store/data_dir.hpp"
#include "store/store_data.hpp"
#include "store/store_file.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "load") {
    std::cerr << "usage: zorv-store-check load DATA_DIR\n";
    return 2;
  }
  const std::filesystem::path path = std::filesystem::path(argv[2]) / zorv::store::kStoreFileName;
  auto bytes = zorv::store::read_store_file(path);
  if (!bytes) {
    std::cerr << "zorv-store-check: " << path.string() << ": " << bytes.error().detail << "\n";
    std::cout << "EMPTY\n";
    return 0;
  }
  auto data = zorv::store::deserialize_store_data(*bytes);
  if (!data) {
    std::cerr << "zorv-store-check: " << path.string() << ": " << data.error().detail << "\n";
    std::cout << "EMPTY\n";
    return 0;
  }
  data->schema = 1;
  std::cout << zorv::store::serialize_store_data(*data) << "\n";
  return 0;
}
