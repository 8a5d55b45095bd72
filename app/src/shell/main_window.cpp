/*
 * Builds the top-level window and returns it empty and not yet shown, for the caller to fill and
 * show.
 */
#include "shell/main_window.hpp"

#include "shell/gobject_ptr.hpp"
#include "startup/embedded_files.hpp"

namespace zorv::shell {

GtkWindow* create_main_window() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, kWindowTitle);
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  // Only the minimum size is in the hint mask, so the other zeroed fields set no limit.
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);

  // Four bytes a pixel and no padding between rows: the row stride passed below is the side times
  // 4.
  const auto pixels = startup::embedded_window_icon();
  // The pixels are static data: the pixbuf borrows them.
  const GObjectPtr<GdkPixbuf> icon{gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                            startup::kWindowIconSide, startup::kWindowIconSide,
                                                            startup::kWindowIconSide * 4, nullptr, nullptr)};
  // The window takes its own reference, so ours may go on return.
  gtk_window_set_icon(window, icon.get());
  return window;
}

}  // namespace zorv::shell
