// The browser window's stored layout: its frame, the screen it was last on and its
// dividers. Read when the first window opens, written when one closes, copied by
// the settings archive.
#pragma once

class CPreferences;

struct ContactSheetWindowLayout {
  // The left column's width, negative while it is collapsed.
  double navigatorWidth = 0;
  // The dividers of the left column, from its top; 0 or less when never moved.
  double favoritesHeight = 0, naviTasksHeight = 0;
  // The window's size; 0 or less when never stored.
  double width = 0, height = 0;
  // The work area the window was last on, when it was on one.
  bool screenValid = false;
  double screenX = 0, screenY = 0;
  // The archive window's divider: only copied by the settings archive.
  double archiveSplitterWidth = 0;
};

// Null preferences give a first start's layout.
ContactSheetWindowLayout LoadContactSheetWindowLayout(CPreferences* preferences);
void SaveContactSheetWindowLayout(CPreferences* preferences, const ContactSheetWindowLayout& layout);
void TransferContactSheetWindowLayout(CPreferences* from, CPreferences* to);
