// Photos dragged out of a sheet's grid with the real pointer (xdotool through
// XTest), as a hand drags them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GuiWalkSupport.h"

namespace sktest {

// The screen point of the middle of the widget.
inline std::pair<int, int> MiddleOf(Gtk::Widget& widget) {
  int x = 0, y = 0;
  EXPECT_TRUE(ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y));
  return {x, y};
}

// The screen point of the middle of the photo's thumbnail.
inline std::pair<int, int> PhotoPoint(CContactSheetView& sheet, const std::string& name) {
  for (uint32_t v = 0; v < sheet.GetNumItems(); ++v) {
    if (sheet.Document()->ItemName(sheet.VisibleCellToDocumentCell(v)) != name) continue;
    _UnsRect r;
    sheet.DrawingRectForCell(&r, v);
    int x = 0, y = 0;
    EXPECT_TRUE(ScreenPointOf(sheet.DrawingArea(), static_cast<int>((r.left + r.right) / 2),
                              static_cast<int>(r.top + sheet.ThumbSize() / 2), x, y));
    return {x, y};
  }
  ADD_FAILURE() << name << " is not in the sheet";
  return {0, 0};
}

// The same for a photo that may lie below what the sheet shows: the sheet is first
// scrolled to it, as a user scrolls before reaching for it.
inline std::pair<int, int> PhotoPointInSight(CContactSheetView& sheet, const std::string& name) {
  for (uint32_t v = 0; v < sheet.GetNumItems(); ++v) {
    if (sheet.Document()->ItemName(sheet.VisibleCellToDocumentCell(v)) != name) continue;
    sheet.MakeCellVisible(v);
    PumpEvents(200);
    _UnsRect r;
    sheet.DrawingRectForCell(&r, v);
    int x = 0, y = 0;
    EXPECT_TRUE(ScreenPointOf(sheet.DrawingArea(), static_cast<int>((r.left + r.right) / 2),
                              static_cast<int>(r.top + sheet.ThumbSize() / 2) - static_cast<int>(sheet.VisibleStart()),
                              x, y));
    return {x, y};
  }
  ADD_FAILURE() << name << " is not in the sheet";
  return {0, 0};
}

// Presses on the photo, moves in steps to the point (Ctrl held from the third step
// when asked) and lets go there. The first steps stay on the photo, as a hand's
// do: the grid starts a drag only from a move over a photo.
inline void DragTo(std::pair<int, int> from, std::pair<int, int> to, bool ctrl) {
  Xdotool({"mousemove", "--sync", std::to_string(from.first), std::to_string(from.second)}, 100);
  Xdotool({"mousedown", "1"}, 100);
  for (int nudge : {3, 8})
    Xdotool({"mousemove", std::to_string(from.first + (to.first > from.first ? nudge : -nudge)),
             std::to_string(from.second)},
            60);
  constexpr int kSteps = 12;
  for (int step = 1; step <= kSteps; ++step) {
    const int x = from.first + (to.first - from.first) * step / kSteps;
    const int y = from.second + (to.second - from.second) * step / kSteps;
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)}, 60);
    if (ctrl && step == 3) Xdotool({"keydown", "ctrl"}, 60);
  }
  // A last small move over the target lets it answer before the release.
  Xdotool({"mousemove", std::to_string(to.first + 2), std::to_string(to.second)}, 150);
  Xdotool({"mouseup", "1"}, 100);
  if (ctrl) Xdotool({"keyup", "ctrl"}, 50);
}

}  // namespace sktest
