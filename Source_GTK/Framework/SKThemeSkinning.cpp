/*
 * Walks a widget tree and marks the widgets it recognises with "sk-skin-..." style classes, to
 * which the theme's CSS gives colours. skinWindow marks the window and passes its direct children
 * to skinSubviews; that sends each one to SkinWidget, which picks a class by type and either stops
 * there or goes down through SkinChildren, back into skinSubviews. Nothing is remembered between
 * runs except on the widgets themselves. Entries and labels are first reduced to a set of flags,
 * and the flags decide the class.
 */
#include "Source_GTK/Framework/SKThemeSkinning.h"

#include <gtkmm/calendar.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"

namespace {

constexpr char kSkinPrefix[] = "sk-skin-";
// A .ui file gives an entry the sunken bezel of the other platform with this class.
constexpr char kBezeledClass[] = "sk-bezeled";

// A null name adds nothing, so the result of SKTextFieldSkinClass can be passed straight in.
void AddClass(Gtk::Widget& widget, const char* name) {
  if (name) widget.get_style_context()->add_class(name);
}

void SkinWidget(Gtk::Widget& widget);

void SkinChildren(Gtk::Widget& widget) {
  // forall, not foreach: a .ui file's internal children (a dialog's content and
  // action areas, a notebook's tab labels) are themed too.
  if (!GTK_IS_CONTAINER(widget.gobj())) return;
  std::vector<Gtk::Widget*> children;
  // The callback just collects; skinning starts once the walk is over, since it can replace
  // widgets lower down.
  gtk_container_forall(
      GTK_CONTAINER(widget.gobj()),
      [](GtkWidget* child, gpointer data) { static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child)); },
      &children);
  SKTheme::skinSubviews(&children);
}

// A check box or radio button: a button whose state is shown by its indicator.
bool IsCheckBox(Gtk::Widget& widget) {
  // A radio button is a CheckButton too. One drawn without its indicator has mode false and counts
  // as a push button.
  auto* check = dynamic_cast<Gtk::CheckButton*>(&widget);
  return check && check->get_mode();
}

void SkinScrollView(Gtk::ScrolledWindow& scroll) {
  AddClass(scroll, "sk-skin-scroll");
  scroll.set_overlay_scrolling(true);
  scroll.set_shadow_type(Gtk::SHADOW_IN);
  Gtk::Widget* document = scroll.get_child();
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(document)) {
    // A viewport that is already an SKClipView is kept, so a second run does not swap it again. A
    // swap can free the old viewport, so the lines below must work on the returned one.
    if (!dynamic_cast<SKClipView*>(viewport) && SKClipView::FramesClipViews())
      viewport = SKClipView::ReplaceViewport(scroll, *viewport);
    AddClass(*viewport, "sk-skin-clip");
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    document = viewport->get_child();
  }
  if (auto* table = dynamic_cast<Gtk::TreeView*>(document)) {
    // Several columns keep their own colours; the scroll view is themed all the same.
    if (table->get_n_columns() == 1 && !table->get_column(0)->get_reorderable()) AddClass(*table, "sk-skin-table");
  } else if (auto* text = dynamic_cast<Gtk::TextView*>(document)) {
    AddClass(*text, "sk-skin-textview");
  }
}

// The first matching type wins, so derived types are tested before or together with their bases. A
// return ends the walk at this widget; a frame or a scroll view is marked and its children are
// still visited.
void SkinWidget(Gtk::Widget& widget) {
  if (dynamic_cast<Gtk::Button*>(&widget)) {
    // Push buttons and pop-ups keep their title colour; a button's label is its own.
    if (IsCheckBox(widget)) AddClass(widget, "sk-skin-checkbox");
    return;
  }
  if (auto* combo = dynamic_cast<Gtk::ComboBox*>(&widget)) {
    // The return below keeps the walk out of the combo, so its entry loses its frame here and gets
    // no class of its own.
    if (combo->get_has_entry()) {
      AddClass(widget, "sk-skin-combo");
      if (auto* entry = combo->get_entry()) entry->set_has_frame(false);
    }
    return;
  }
  if (dynamic_cast<SKTextField*>(&widget)) {
    AddClass(widget, "sk-skin-sktextfield");
    return;
  }
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) {
    // The frame stands for both the border and the drawn background. An unbezeled framed entry
    // thus becomes kTextView when editable and kPanel when read-only; without a frame a read-only
    // one is kLabel and an editable one kUnchanged.
    const bool framed = entry->get_has_frame();
    const bool bezeled = entry->get_style_context()->has_class(kBezeledClass);
    const SKTextFieldSkin skin = SKTextFieldSkinForFlags(bezeled, framed, entry->get_editable(), framed, true);
    AddClass(widget, SKTextFieldSkinClass(skin));
    return;
  }
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    AddClass(widget, SKTextFieldSkinClass(SKTextFieldSkinForFlags(false, false, false, false, label->get_selectable())));
    return;
  }
  if (dynamic_cast<Gtk::Frame*>(&widget)) {
    AddClass(widget, "sk-skin-box");
  } else if (dynamic_cast<Gtk::Calendar*>(&widget) || dynamic_cast<SKDatePicker*>(&widget)) {
    AddClass(widget, "sk-skin-datepicker");
    return;
  } else if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) {
    // Must run before SkinChildren, which then collects the viewport that took the old one's
    // place.
    SkinScrollView(*scroll);
  }
  SkinChildren(widget);
}

}  // namespace

// The rules are tried in order. Past the second one the field is known to be bordered and not
// bezeled, so the rest look at the other three flags alone; a field that is editable, selectable
// and draws no background reaches the last line.
SKTextFieldSkin SKTextFieldSkinForFlags(bool bezeled, bool bordered, bool editable, bool drawsBackground,
                                        bool selectable) {
  if (!bezeled && !bordered && !editable && !drawsBackground) return SKTextFieldSkin::kLabel;
  if (bezeled || !bordered) return SKTextFieldSkin::kUnchanged;
  if (drawsBackground && !editable && !selectable) return SKTextFieldSkin::kTextView;
  if (drawsBackground && editable && selectable) return SKTextFieldSkin::kTextView;
  if (drawsBackground && !editable && selectable) return SKTextFieldSkin::kPanel;
  if (!drawsBackground && !editable && selectable) return SKTextFieldSkin::kPanelDrawsBackground;
  return SKTextFieldSkin::kUnchanged;
}

const char* SKTextFieldSkinClass(SKTextFieldSkin skin) {
  switch (skin) {
    case SKTextFieldSkin::kLabel: return "sk-skin-label";
    case SKTextFieldSkin::kTextView: return "sk-skin-textview-field";
    case SKTextFieldSkin::kPanel:
    case SKTextFieldSkin::kPanelDrawsBackground: return "sk-skin-panel-field";
    case SKTextFieldSkin::kUnchanged: break;
  }
  return nullptr;
}

std::vector<std::string> SKSkinClassesOf(Gtk::Widget& widget) {
  std::vector<std::string> out;
  for (const Glib::ustring& name : widget.get_style_context()->list_classes())
    if (StartsWith(name.raw(), kSkinPrefix)) out.push_back(name.raw());
  return out;
}

// A HUD panel misses the window class alone; its children are skinned like those of any window.
void SKTheme::skinWindow(Gtk::Window& window) {
  if (!window.get_style_context()->has_class(kHUDControlClass)) AddClass(window, "sk-skin-window");
  SkinChildren(window);
}

void SKTheme::skinSubviews(const std::vector<Gtk::Widget*>* views) {
  if (!views) return;
  for (Gtk::Widget* view : *views)
    if (view) SkinWidget(*view);
}
