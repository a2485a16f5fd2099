#include "Source_GTK/Framework/FavoritesNavigatorPrefsDialog.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/combobox.h>

#include <algorithm>
#include <string>

#include "Foundation/MessageBoxQueue.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

void SetChecked(Gtk::CheckButton* check, bool on) {
  if (check) check->set_active(on);
}
bool Checked(const Gtk::CheckButton* check, bool fallback) { return check ? check->get_active() : fallback; }

// The pop-up items carry the sort codes as their ids; an unknown code keeps the
// .ui file's selection.
void SelectSortCode(Gtk::ComboBox* popup, int32_t code) {
  if (popup) popup->set_active_id(std::to_string(code));
}
int32_t SelectedSortCode(const Gtk::ComboBox* popup, int32_t fallback) {
  if (!popup) return fallback;
  const Glib::ustring id = popup->get_active_id();
  try {
    return id.empty() ? fallback : std::stoi(id.raw());
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

FavoritesNavigatorPrefsDialog::FavoritesNavigatorPrefsDialog() : SKWindowController("FavoritesNavigatorPrefsDialog") {
  SetDialog(new CDialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  auto outlet = [this](const char* id) { return GetOutlet(id); };
  m_selectionColor = dynamic_cast<Gtk::ColorButton*>(outlet("m_selectionColor"));
  m_selectedTextColor = dynamic_cast<Gtk::ColorButton*>(outlet("m_selectedTextColor"));
  m_expandSubfoldersDuringDragAndDrop = dynamic_cast<Gtk::CheckButton*>(outlet("m_expandSubfoldersDuringDragAndDrop"));
  m_alwaysCheckFoldersForSubfoldersOnLocalDisks =
      dynamic_cast<Gtk::CheckButton*>(outlet("m_alwaysCheckFoldersForSubfoldersOnLocalDisks"));
  m_alwaysCheckFoldersForSubfoldersOnServers =
      dynamic_cast<Gtk::CheckButton*>(outlet("m_alwaysCheckFoldersForSubfoldersOnServers"));
  m_showFinderSidebarItemsInNavigator = dynamic_cast<Gtk::CheckButton*>(outlet("m_showFinderSidebarItemsInNavigator"));
  m_defaultFavoritesSortPopup = dynamic_cast<Gtk::ComboBox*>(outlet("m_defaultFavoritesSortPopup"));
  m_defaultNavigatorSortPopup = dynamic_cast<Gtk::ComboBox*>(outlet("m_defaultNavigatorSortPopup"));

  const FavoritesNavigatorSettings& s = GetFavoritesNavigatorSettings();
  if (m_selectionColor) m_selectionColor->set_rgba(colorFromColorRef(s.selectionColor));
  if (m_selectedTextColor) m_selectedTextColor->set_rgba(colorFromColorRef(s.selectedTextColor1));
  SetChecked(m_expandSubfoldersDuringDragAndDrop, s.expandSubfoldersDuringDragAndDrop);
  SetChecked(m_alwaysCheckFoldersForSubfoldersOnLocalDisks, s.searchForChildFoldersOnLocalDisks);
  SetChecked(m_alwaysCheckFoldersForSubfoldersOnServers, s.searchForChildFoldersOnServers);
  SetChecked(m_showFinderSidebarItemsInNavigator, s.showFinderSidebarItemsInNavigator);
  SelectSortCode(m_defaultFavoritesSortPopup, s.defaultFavoritesSort);
  SelectSortCode(m_defaultNavigatorSortPopup, s.defaultNavigatorSort);
  SKTheme::skinWindow(*window);
}

void FavoritesNavigatorPrefsDialog::runPreferences() {
  SK_GUARD("FavoritesNavigatorPrefsDialog::runPreferences", [] {
    FavoritesNavigatorPrefsDialog controller;
    if (!controller.GetWindow()) return;
    AppUtils::RunModalDialog(controller.GetDialog());
  });
}

Gdk::RGBA FavoritesNavigatorPrefsDialog::colorFromColorRef(uint32_t colorRef) {
  Gdk::RGBA color;
  color.set_rgba(((colorRef >> 24) & 0xFF) / 255.0, ((colorRef >> 16) & 0xFF) / 255.0, (colorRef & 0xFF) / 255.0, 1.0);
  return color;
}

uint32_t FavoritesNavigatorPrefsDialog::colorRefFromColor(const Gdk::RGBA& color) {
  auto byte = [](double v) { return static_cast<uint32_t>(static_cast<int>(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(color.get_red()) << 24 | (byte(color.get_green()) & 255) << 16 | (byte(color.get_blue()) & 255);
}

void FavoritesNavigatorPrefsDialog::onOkButtonClicked() {
  FavoritesNavigatorSettings& s = GetFavoritesNavigatorSettings();
  if (m_selectionColor) s.selectionColor = colorRefFromColor(m_selectionColor->get_rgba());
  if (m_selectedTextColor) s.selectedTextColor1 = colorRefFromColor(m_selectedTextColor->get_rgba());
  s.expandSubfoldersDuringDragAndDrop =
      Checked(m_expandSubfoldersDuringDragAndDrop, s.expandSubfoldersDuringDragAndDrop);
  s.searchForChildFoldersOnLocalDisks =
      Checked(m_alwaysCheckFoldersForSubfoldersOnLocalDisks, s.searchForChildFoldersOnLocalDisks);
  s.searchForChildFoldersOnServers =
      Checked(m_alwaysCheckFoldersForSubfoldersOnServers, s.searchForChildFoldersOnServers);
  s.showFinderSidebarItemsInNavigator =
      Checked(m_showFinderSidebarItemsInNavigator, s.showFinderSidebarItemsInNavigator);
  s.defaultFavoritesSort = SelectedSortCode(m_defaultFavoritesSortPopup, s.defaultFavoritesSort);
  s.defaultNavigatorSort = SelectedSortCode(m_defaultNavigatorSortPopup, s.defaultNavigatorSort);
  SaveFrame();
  if (GetDialog()) GetDialog()->EndDialog(IDOK);
  if (GetWindow()) GetWindow()->hide();
  SKNotificationCenter::PostNotification(VTFavoritesNavigatorColorsChanged);
}

void FavoritesNavigatorPrefsDialog::onCancelButtonClicked() {
  SaveFrame();
  if (GetDialog()) GetDialog()->EndDialog(IDCANCEL);
  if (GetWindow()) GetWindow()->hide();
}
