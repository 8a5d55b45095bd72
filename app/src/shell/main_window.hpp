// The one window "main": titled "Zorv VPN", 1120 x 740 at first, never smaller than 900 x 620,
// placed by the window manager, with the compiled-in icon.
#pragma once

#include <gtk/gtk.h>

namespace zorv::shell {

inline constexpr const char* kWindowTitle = "Zorv VPN";
inline constexpr int kDefaultWidth = 1120;
inline constexpr int kDefaultHeight = 740;
inline constexpr int kMinimumWidth = 900;
inline constexpr int kMinimumHeight = 620;

GtkWindow* create_main_window();

}  // namespace zorv::shell
