// The preview's own pointer cursors, each made once from its picture with its hot
// spot and kept for the program's run. Null when the display or picture is missing.
// Main thread only.
#pragma once

#include <gdkmm/cursor.h>

namespace SKCursors {

Glib::RefPtr<Gdk::Cursor> CropCursor();
Glib::RefPtr<Gdk::Cursor> MoveCropCursor();
Glib::RefPtr<Gdk::Cursor> RotateCropCursor();
Glib::RefPtr<Gdk::Cursor> SizeCropCursor();
Glib::RefPtr<Gdk::Cursor> GrabHandCursor();
Glib::RefPtr<Gdk::Cursor> ZoomPlusCursor();
Glib::RefPtr<Gdk::Cursor> ZoomMinusCursor();
Glib::RefPtr<Gdk::Cursor> ZoomCursor();

}  // namespace SKCursors
