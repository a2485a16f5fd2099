// Sets up the toolbar items of the browser and preview windows in one way: a
// label (also shown in the toolbar's overflow menu), a tool tip, and either a
// plain image or an image-only button of fixed size. Main thread only.
#pragma once

#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/toolitem.h>

#include <functional>
#include <string>

class ToolbarUtils {
 public:
  ToolbarUtils() = delete;

  // The program's image of that name ("images/<name>.png" in the resources, else
  // the icon theme's icon), managed; null when neither exists.
  static Gtk::Image* loadImage(const std::string& name);
  // Label, tool tip and image (taken over by the item) of a plain item.
  static void setupToolbarItem(Gtk::ToolButton& item, const std::string& label, const std::string& toolTip,
                               Gtk::Image* image);
  // Makes an image-only button that switches on and off with each click, starts
  // off and calls `action` when clicked; it becomes the item's view (owned by the
  // item), and the item is 50 x 44 points. Answers the button.
  static Gtk::ToggleButton* setupPushButtonItem(Gtk::ToolItem& item, const std::string& label,
                                                const std::string& toolTip, Gtk::Image* image,
                                                std::function<void()> action);
  // The same with a button that shows `onImage` while it is on.
  static Gtk::ToggleButton* setupToggleButtonItem(Gtk::ToolItem& item, const std::string& label,
                                                  const std::string& toolTip, Gtk::Image* offImage,
                                                  Gtk::Image* onImage, std::function<void()> action);

  static constexpr int kButtonItemWidth = 50;
  static constexpr int kButtonItemHeight = 44;
};
