// Line breaks for tool tips, measured with the tool-tip font, and the display
// lines of a text view. Main thread only (one shared layout).
#pragma once

#include <gtkmm/textview.h>
#include <pangomm/layout.h>

#include <string>
#include <vector>

// The layout every wrap measures with; made on first use, kept for the process.
Glib::RefPtr<Pango::Layout> SharedLayoutForWrappingForToolTips();

// The text broken into lines no wider than `width` pixels (words kept whole where
// they fit), joined with "\n"; a text narrower than the width stays one line.
std::string StringWrappedForToolTipToPixelWidth(const std::string& text, unsigned width);
// The narrowest wrap (1..10000 pixels) that needs no more than `lineCount` lines.
std::string StringWrappedForToolTipToLineCount(const std::string& text, unsigned lineCount);
// The wrap whose width-to-height proportion comes closest to `ratio` from below.
std::string StringWrappedForToolTipToWidthToHeightRatio(const std::string& text, float ratio);

// Display lines of the view as it is laid out now; 0 for an empty text.
unsigned NumberOfLines(Gtk::TextView& view);
// The text of each display line, without line endings.
std::vector<std::string> Lines(Gtk::TextView& view);
// The text without any carriage return or line feed.
std::string StringStrippedOfLineEndings(const std::string& text);
// The space between the lines of the whole text, in pixels; nothing for an empty text.
void SetLineSpacingTo(Gtk::TextView& view, int points);
