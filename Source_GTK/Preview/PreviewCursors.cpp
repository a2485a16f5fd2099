/*
 * Builds cursors from PNG pictures in the resources' images folder, with one accessor for each
 * cursor generated by a macro around a shared loader.
 */
#include "Source_GTK/Preview/PreviewCursors.h"

#include <gdkmm/display.h>
#include <gdkmm/pixbuf.h>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"

namespace {

Glib::RefPtr<Gdk::Cursor> Make(const char* name, int x, int y) {
  auto display = Gdk::Display::get_default();
  if (!display) return {};
  // A picture that cannot be loaded throws Glib::Error, which is logged here and turned into a
  // null cursor.
  try {
    auto pixbuf = Gdk::Pixbuf::create_from_file(GetResourcesFolder() + "images/" + name + ".png");
    return Gdk::Cursor::create(display, pixbuf, x, y);
  } catch (const Glib::Error& e) {
    SKLog("SKCursors: the picture %s is missing: %s", name, e.what().c_str());
    return {};
  }
}

}  // namespace

namespace SKCursors {

// The static is filled at the first call, and a null result is kept as well: a failed load is
// logged once and not tried again.
#define SK_CURSOR(fn, name, x, y)                                   \
  Glib::RefPtr<Gdk::Cursor> fn() {                                  \
    static const Glib::RefPtr<Gdk::Cursor> cursor = Make(name, x, y); \
    return cursor;                                                  \
  }

SK_CURSOR(CropCursor, "CropCursor", 8, 7)
SK_CURSOR(MoveCropCursor, "MoveCropCursor", 8, 8)
SK_CURSOR(RotateCropCursor, "RotateCropCursor", 8, 7)
SK_CURSOR(SizeCropCursor, "SizeCropCursor", 7, 7)
SK_CURSOR(GrabHandCursor, "OpenHandCursor", 7, 7)
SK_CURSOR(ZoomPlusCursor, "ZoomPlusCursor", 5, 5)
SK_CURSOR(ZoomMinusCursor, "ZoomMinusCursor", 5, 5)
SK_CURSOR(ZoomCursor, "ZoomCursor", 5, 5)

#undef SK_CURSOR

}  // namespace SKCursors
