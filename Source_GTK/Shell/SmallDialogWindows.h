// Small modal windows built in code for the application's dialogs: a question with
// buttons of our own titles and a page of read-only text. Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace SmallDialogs {

// Shows `title` and `message` with the buttons (the first is the default) over the
// innermost modal window; answers the index of the button pressed, -1 when closed.
int Ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
// Shows the text, scrollable, with a "Close" button.
void ShowText(const std::string& title, const std::string& text);

}  // namespace SmallDialogs
