// One entry of a pull-down menu that a dialog fills each time the menu opens
// (pick lists, recent sequences, addresses). Plain data; any thread.
#pragma once

#include <cstdint>
#include <string>

struct PopupMenuItem {
  std::string title;  // UTF-8 text of the entry
  std::string value;  // the dialog's own datum for the entry
  int32_t command = 0;  // the dialog's own code for the entry
  bool marked = false;     // shows a check mark
  bool separator = false;  // a separator line (it still counts in the entry indices)
  bool disabled = false;   // shown greyed out; it cannot be chosen
};
