/*
 * Copies a rectangle of the screen into a wxImage through GDK functions found at run time in the
 * libraries already loaded. It gives an invalid image when a function is missing or the grab
 * fails, so callers must check IsOk. It needs no test framework.
 */
#include "support/screen_grab.h"

#include <dlfcn.h>

namespace ward::test {

wxImage grab_screen(const wxRect& r) {
  using root_fn = void* (*)();
  using grab_fn = void* (*)(void*, int, int, int, int);
  using pixels_fn = unsigned char* (*)(void*);
  using int_fn = int (*)(void*);
  using unref_fn = void (*)(void*);
  auto root = reinterpret_cast<root_fn>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  auto grab = reinterpret_cast<grab_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  auto pixels = reinterpret_cast<pixels_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
  auto stride = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
  auto channels = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
  auto unref = reinterpret_cast<unref_fn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  if (!root || !grab || !pixels || !stride || !channels || !unref) return wxImage();
  void* pb = grab(root(), r.x, r.y, r.width, r.height);
  if (!pb) return wxImage();
  wxImage img(r.width, r.height);
  const unsigned char* p = pixels(pb);
  const int rs = stride(pb), nc = channels(pb);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      // The stride may exceed width times channels, so rows are found through it; only the first
      // three channels are copied.
      const unsigned char* q = p + y * rs + x * nc;
      img.SetRGB(x, y, q[0], q[1], q[2]);
    }
  // The grab returned a reference owned here, and p points into its pixels, so it is released only
  // after the copy.
  unref(pb);
  return img;
}

}  // namespace ward::test
