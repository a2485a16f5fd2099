/*
 * Fills popup menus for colour class, rating and image info. The first two go into a menu the
 * caller passes in, mark the current value and call the caller's function with the chosen number;
 * the third makes its own menu of plain text lines, or none when there is nothing to show.
 */
#include "Source_GTK/Preview/PreviewWidgetMenus.h"

#include <gtkmm/accellabel.h>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "Document/CSKDoc.h"
#include "Foundation/ColorClasses.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Variables/InfoText.h"

namespace {

// A check item whose caption is plain text, with an optional swatch before it and
// its key shown after it.
Gtk::CheckMenuItem* AddItem(Gtk::Menu& menu, const std::string& title, bool marked, Glib::RefPtr<Gdk::Pixbuf> swatch,
                            const char* key) {
  auto* item = Gtk::manage(new Gtk::CheckMenuItem());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (swatch) box->pack_start(*Gtk::manage(new Gtk::Image(swatch)), Gtk::PACK_SHRINK);
  // The false turns mnemonics off, so an underscore in a title is shown as it is.
  auto* label = Gtk::manage(new Gtk::Label(title, false));
  label->set_use_markup(false);
  label->set_xalign(0);
  box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  if (key && *key) {
    auto* keyLabel = Gtk::manage(new Gtk::Label(key, false));
    keyLabel->get_style_context()->add_class("accelerator");
    box->pack_end(*keyLabel, Gtk::PACK_SHRINK);
  }
  item->add(*box);
  // Setting a check item active also emits its activate signal. Callers connect after this
  // returns, so marking the current value does not call their function.
  item->set_active(marked);
  // The item holds a box instead of a text label, so a screen reader needs the title given here.
  item->get_accessible()->set_name(title);
  menu.append(*item);
  return item;
}

}  // namespace

// Classes 1 to 8 come first and 0 last, as "None". The keys are only shown, not bound. A current
// value outside 0 to 8 marks no item.
void BuildMenuForColorClass(Gtk::Menu& menu, int current, std::function<void(int)> set) {
  static const char* const keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
  for (int i = 1; i <= 8; ++i) {
    Gtk::CheckMenuItem* item = AddItem(menu, GetColorClassName(i), current == i,
                                       ContactSheetWindow::colorClassImageWithColorRef(GetColorClassColor(i)), keys[i]);
    item->signal_activate().connect([set, i] { set(i); });
  }
  AddItem(menu, "None", current == 0, {}, keys[0])->signal_activate().connect([set] { set(0); });
  menu.show_all();
}

void BuildMenuForRating(Gtk::Menu& menu, int current, std::function<void(int)> set) {
  static const char* const titles[] = {"None", "One Star", "Two Stars", "Three Stars", "Four Stars", "Five Stars"};
  // Runs from five stars down to none; the index into titles is the rating itself.
  for (int r = 5; r >= 0; --r)
    AddItem(menu, titles[r], current == r, {}, nullptr)->signal_activate().connect([set, r] { set(r); });
  menu.show_all();
}

// The same lines as the grid's Image Info submenu.
bool InfoMenuLines(CSKDoc* document, uint32_t cell, KIVImageInfoRec* info, std::vector<std::string>& lines) {
  // Cleared first, so a refused call leaves no old lines behind. The info is only tested for null
  // here; the lines come from the document.
  lines.clear();
  if (!document || !info || cell == 0xFFFFFFFF) return false;
  return CContactSheetView::ImageInfoLines(document, cell, &lines);
}

Gtk::Menu* BuildInfoMenuForImage(CSKDoc* document, uint32_t cell, KIVImageInfoRec* info) {
  std::vector<std::string> lines;
  if (!InfoMenuLines(document, cell, info, lines)) return nullptr;
  // The menu is not managed, so the caller owns it and must delete it; the items belong to the
  // menu.
  auto* menu = new Gtk::Menu();
  for (const std::string& line : lines) {
    auto* item = Gtk::manage(new Gtk::MenuItem(line, false));
    menu->append(*item);
  }
  menu->show_all();
  return menu;
}
