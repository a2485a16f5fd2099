// Small modal windows built in code for the application's dialogs: a question with
// buttons of our own titles and a page of read-only text. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class SKWindowPlacement;

namespace SmallDialogs {

// Shows `title` and `message` with the buttons (the first is the default) over the
// innermost modal window; answers the index of the button pressed, -1 when closed.
int Ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);
// Shows the text, scrollable, with a "Close" button.
void ShowText(const std::string& title, const std::string& text);

using ButtonAction = std::pair<std::string, std::function<void()>>;
// Packs the buttons, right-aligned and in order, at the end of `content`; the last one
// is the default. The buttons belong to the box.
void AddButtonRow(Gtk::Box& content, const std::vector<ButtonAction>& buttons);
// The close box runs `action` instead of closing.
void OnCloseBox(Gtk::Window& window, std::function<void()> action);
// Centres (or puts it where `placement` saved it), skins and runs the window
// modally until it is aborted; then saves the placement and hides it.
void RunCentred(Gtk::Window& window, SKWindowPlacement* placement = nullptr);

}  // namespace SmallDialogs
