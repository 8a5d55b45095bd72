// Build step: zorv-window-icon <output .cpp> [<raw RGBA file>]
#include <fstream>
#include <iostream>

#include "embed/pack_dir.hpp"
#include "embed/window_icon_art.hpp"

// Exits with 2 on a wrong number of arguments and with 1 when the source cannot be written.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: zorv-window-icon <output .cpp> [<raw RGBA file>]\n";
    return 2;
  }
  const zorv::embed::IconPixels pixels = zorv::embed::paint_window_icon();
  if (!zorv::embed::write_if_changed(argv[1], zorv::embed::window_icon_source(pixels))) return 1;
  if (argc == 3) {
    std::ofstream raw{argv[2], std::ios::binary};
    // The bare pixel array without any header, 4096 bytes; binary mode keeps each byte as it is.
    raw.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }
  return 0;
}
