/*
 * Builds toolbar content: images found by name, plain tool buttons, and tool items holding a
 * custom button. Push and toggle items share MakeButtonItem and both contain a GtkToggleButton; a
 * push item simply has no second image to swap to. The item's overflow menu entry forwards to the
 * same button, so a choice there takes the same path as a click.
 */
#include "Source_GTK/Framework/ToolbarUtils.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/togglebutton.h>

#include "Foundation/AppFolders.h"

namespace {

constexpr const char* kProxyMenuID = "ToolbarUtils";

// The item's label, where a toolbar too narrow for the item shows it.
void SetLabelAndToolTip(Gtk::ToolItem& item, Gtk::Button& button, const std::string& label,
                        const std::string& toolTip) {
  item.set_tooltip_text(toolTip);
  item.set_name(label);
  auto* proxy = Gtk::manage(new Gtk::MenuItem(label));
  // The entry clicks the real button, so its state, images and action all follow. It holds a
  // reference to that button, which must outlive the entry.
  proxy->signal_activate().connect([&button] { button.clicked(); });
  item.set_proxy_menu_item(kProxyMenuID, *proxy);
  // The button contains only images, so assistive technologies need the name set explicitly.
  if (Glib::RefPtr<Atk::Object> accessible = button.get_accessible()) accessible->set_name(label);
}

Gtk::ToggleButton* MakeButtonItem(Gtk::ToolItem& item, const std::string& label, const std::string& toolTip,
                                  Gtk::Image* offImage, Gtk::Image* onImage, std::function<void()> action) {
  // A tool item holds a single child, so setting up the same item again must first take out the
  // old button.
  if (item.get_child()) item.remove();
  auto* button = Gtk::manage(new Gtk::ToggleButton());
  button->set_active(false);
  // Both images live in the button; the state decides which one shows.
  auto* images = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  if (offImage) images->pack_start(*offImage, true, true);
  // The on image is not shown here, as the button starts inactive; the first toggle reveals it.
  // Either image may be null.
  if (onImage) {
    images->pack_start(*onImage, true, true);
    button->signal_toggled().connect([button, offImage, onImage] {
      bool on = button->get_active();
      onImage->set_visible(on);
      if (offImage) offImage->set_visible(!on);
    });
  }
  button->add(*images);
  images->show();
  if (offImage) offImage->show();
  // GTK flips the state before it runs handlers connected to clicked, so the action sees the new
  // state and the swapped images. In GTK 3 a set_active call that changes the state also emits
  // clicked, and so runs the action.
  if (action) button->signal_clicked().connect(std::move(action));
  // The item hands its tool tip to its child, so the child comes first.
  item.add(*button);
  SetLabelAndToolTip(item, *button, label, toolTip);
  item.set_size_request(ToolbarUtils::kButtonItemWidth, ToolbarUtils::kButtonItemHeight);
  button->show();
  return button;
}

}  // namespace

Gtk::Image* ToolbarUtils::loadImage(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string resources = GetResourcesFolder();
  if (!resources.empty()) {
    // The folder must end in a slash, as none is added: "save" gives the folder followed by
    // "images/save.png".
    std::string path = resources + "images/" + name + ".png";
    // Tested first because GtkImage shows a broken-image icon for a missing file; this way the
    // icon theme gets its turn.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return Gtk::manage(new Gtk::Image(path));
  }
  Glib::RefPtr<Gtk::IconTheme> theme = Gtk::IconTheme::get_default();
  if (theme && theme->has_icon(name)) return Gtk::manage(new Gtk::Image(name, Gtk::ICON_SIZE_LARGE_TOOLBAR));
  // Null means neither source knows the name; the setup functions accept it and go without a
  // picture.
  return nullptr;
}

void ToolbarUtils::setupToolbarItem(Gtk::ToolButton& item, const std::string& label, const std::string& toolTip,
                                    Gtk::Image* image) {
  item.set_label(label);
  item.set_tooltip_text(toolTip);
  // A null image leaves the icon the item already has.
  if (image) {
    item.set_icon_widget(*image);
    image->show();
  }
}

Gtk::ToggleButton* ToolbarUtils::setupPushButtonItem(Gtk::ToolItem& item, const std::string& label,
                                                     const std::string& toolTip, Gtk::Image* image,
                                                     std::function<void()> action) {
  // With no on image, no toggled handler is connected and the picture stays the same in both
  // states.
  return MakeButtonItem(item, label, toolTip, image, nullptr, std::move(action));
}

Gtk::ToggleButton* ToolbarUtils::setupToggleButtonItem(Gtk::ToolItem& item, const std::string& label,
                                                       const std::string& toolTip, Gtk::Image* offImage,
                                                       Gtk::Image* onImage, std::function<void()> action) {
  return MakeButtonItem(item, label, toolTip, offImage, onImage, std::move(action));
}
