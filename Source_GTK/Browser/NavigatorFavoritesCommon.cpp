/*
 * Builds the context menus for folder nodes and decides what a drag and drop of files does. Menu
 * items are given a node and, where there is one, an action; activating an item calls the action,
 * which forwards to a method of the target. For a drop, toolkit actions become a mask, the mask
 * and the modifier keys become one operation, and dragCopyMoveFiles settles name conflicts before
 * it runs that operation.
 */
#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <set>

#include "Browser/CopyMoveWorker.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Source_GTK/Browser/CopyExistsDialogController.h"

namespace {

const char kNodeKey[] = "sk-navigator-node";

// Stores the bare pointer with no destroy function: the item does not own the node, so the node
// must outlive the menu. representedNode reads it back under the same key.
void SetNode(Gtk::MenuItem* item, FileSysNode* node) { item->set_data(kNodeKey, node); }

void ConnectAction(Gtk::MenuItem* item, NavigatorFavoritesCommon::NodeAction action, FileSysNode* node) {
  // An empty action leaves the item without a handler, as for one that just opens a submenu.
  if (!action) return;
  item->signal_activate().connect([action, node] { action(node); });
}

using LabelAction = void (NavigatorColorLabelTarget::*)(FileSysNode*);

LabelAction ActionForIndex(int index) {
  // The position in the table is the label index, so the order must not change: 4 gives blue.
  // Indexes outside 0 to 7 fall back to 0, which clears the label.
  static const LabelAction actions[8] = {
      &NavigatorColorLabelTarget::setColorLabelNone,  &NavigatorColorLabelTarget::setColorLabelGray,
      &NavigatorColorLabelTarget::setColorLabelGreen, &NavigatorColorLabelTarget::setColorLabelPurple,
      &NavigatorColorLabelTarget::setColorLabelBlue,  &NavigatorColorLabelTarget::setColorLabelYellow,
      &NavigatorColorLabelTarget::setColorLabelRed,   &NavigatorColorLabelTarget::setColorLabelOrange};
  return actions[index < 0 || index > 7 ? 0 : index];
}

using FolderAction = void (NavigatorFolderMenuTarget::*)(FileSysNode*);

void AddFolderAction(Gtk::Menu& menu, const char* title, FileSysNode* node, NavigatorFolderMenuTarget* target,
                     FolderAction action) {
  // The target is captured as a bare pointer and used on activation, so it must be non-null and
  // live as long as the menu.
  NavigatorFavoritesCommon::addContextualMenu(menu, title, [target, action](FileSysNode* n) { (target->*action)(n); },
                                              node);
}

}  // namespace

Gtk::MenuItem* NavigatorFavoritesCommon::addContextualMenu(Gtk::Menu& menu, const std::string& title, NodeAction action,
                                                           FileSysNode* node) {
  // Managed, so the menu owns the item once it is appended; the returned pointer is for further
  // set-up, such as attaching a submenu.
  auto* item = Gtk::manage(new Gtk::MenuItem(title));
  ConnectAction(item, std::move(action), node);
  SetNode(item, node);
  item->show();
  menu.append(*item);
  return item;
}

Glib::RefPtr<Gdk::Pixbuf> NavigatorFavoritesCommon::colorClassImageWithColor(double red, double green, double blue) {
  try {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 22, 18);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(red, green, blue);
    cr->paint();
    // Half-pixel offsets put the one-pixel frame exactly on the edge pixels.
    cr->set_source_rgb(0, 0, 0);
    cr->set_line_width(1);
    cr->rectangle(0.5, 0.5, 21, 17);
    cr->stroke();
    // Finishes pending drawing, so the pixbuf is copied from complete pixels.
    surface->flush();
    return Gdk::Pixbuf::create(surface, 0, 0, 22, 18);
  } catch (...) {
    // Failure gives an empty reference, and buildMenuItemWithLabel then makes the item without a
    // swatch.
    return Glib::RefPtr<Gdk::Pixbuf>();
  }
}

Gtk::CheckMenuItem* NavigatorFavoritesCommon::buildMenuItemWithLabel(const std::string& label, NodeAction action,
                                                                     double red, double green, double blue,
                                                                     bool withSwatch, bool state, FileSysNode* node) {
  // Returned without being put in a menu; the caller has to append it, which also hands over
  // ownership.
  auto* item = Gtk::manage(new Gtk::CheckMenuItem());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (withSwatch)
    if (Glib::RefPtr<Gdk::Pixbuf> swatch = colorClassImageWithColor(red, green, blue))
      box->pack_start(*Gtk::manage(new Gtk::Image(swatch)), Gtk::PACK_SHRINK);
  auto* text = Gtk::manage(new Gtk::Label(label));
  text->set_xalign(0);
  box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  item->add(*box);
  // Setting the state activates a check item; the action is connected afterwards.
  item->set_active(state);
  ConnectAction(item, std::move(action), node);
  SetNode(item, node);
  item->show_all();
  return item;
}

std::string NavigatorFavoritesCommon::labelTextFromFinderForIndex(int index, const std::string& defaultText) {
  return LabelTextFromFinderForIndex(index, defaultText);
}

Gtk::Menu* NavigatorFavoritesCommon::colorLabelMenuForNode(FileSysNode* node, NavigatorColorLabelTarget* target) {
  auto* menu = Gtk::manage(new Gtk::Menu());
  // A null node counts as label 0, so the first item gets the check mark.
  const long current = node ? node->labelColor() : 0;
  auto actionFor = [target](int index) -> NodeAction {
    // Without a target the menu still shows the labels and the present choice, but its items do
    // nothing.
    if (!target) return NodeAction();
    LabelAction action = ActionForIndex(index);
    return [target, action](FileSysNode* n) { (target->*action)(n); };
  };
  // The entry that clears the label stands apart from the loop because it has no swatch and keeps
  // its default title, while the others may take theirs from labelTextFromFinderForIndex.
  menu->append(*buildMenuItemWithLabel(NavigatorLabelColorForIndex(0).defaultTitle, actionFor(0), 0, 0, 0, false,
                                       current == 0, node));
  for (int index : NavigatorLabelMenuOrder()) {
    double r, g, b;
    NavigatorLabelRGB(index, r, g, b);
    const std::string title = labelTextFromFinderForIndex(index, NavigatorLabelColorForIndex(index).defaultTitle);
    menu->append(*buildMenuItemWithLabel(title, actionFor(index), r, g, b, true, current == index, node));
  }
  return menu;
}

void NavigatorFavoritesCommon::addColorLabelMenu(Gtk::Menu& menu, FileSysNode* node, NavigatorColorLabelTarget* target) {
  if (Gtk::MenuItem* label = addContextualMenu(menu, "Color Label", NodeAction(), node))
    label->set_submenu(*colorLabelMenuForNode(node, target));
}

void NavigatorFavoritesCommon::addOpenMenuItems(Gtk::Menu& menu, FileSysNode* node, NavigatorFolderMenuTarget* target) {
  AddFolderAction(menu, "Open in new Contact Sheet", node, target, &NavigatorFolderMenuTarget::openInNewContactSheet);
  AddFolderAction(menu, "Open in current Contact Sheet", node, target,
                  &NavigatorFolderMenuTarget::openInExistingContactSheet);
}

void NavigatorFavoritesCommon::addFolderMenuItems(Gtk::Menu& menu, FileSysNode* node,
                                                  NavigatorFolderMenuTarget* target) {
  using T = NavigatorFolderMenuTarget;
  AddFolderAction(menu, "New Folder", node, target, &T::newFolder);
  AddFolderAction(menu, "Show in File Manager", node, target, &T::revealInFinder);
  addOpenMenuItems(menu, node, target);
  // The node is used without a check here, so it must not be null. The subfolder items appear just
  // for a node that reports children.
  if (node->childrenCount() > 0) {
    AddFolderAction(menu, "Open Folder and Subfolders in new Contact Sheet", node, target,
                    &T::openSubFoldersInNewContactSheet);
    AddFolderAction(menu, "Open Folder and Subfolders replacing Contact Sheet", node, target,
                    &T::openSubFoldersReplacingContactSheet);
  }
  // Copy and move need a source, so they appear just when a frontmost contact sheet exists and has
  // selected cells. This is decided while the menu is built and does not follow later changes of
  // the selection.
  if (SheetViewHandle* sheet = AppUtils::GetFrontmostContactSheet())
    if (!GetNavigatorCopySelectionSeam().SelectedCellsInSortedOrder(sheet).empty()) {
      AddFolderAction(menu, "Copy selected items here", node, target, &T::copySelectionHere);
      AddFolderAction(menu, "Move selected items here", node, target, &T::moveSelectionHere);
    }
  AddFolderAction(menu, "Refresh", node, target, &T::refreshItem);
}

FileSysNode* NavigatorFavoritesCommon::representedNode(Gtk::MenuItem* item) {
  return item ? static_cast<FileSysNode*>(item->get_data(kNodeKey)) : nullptr;
}

bool NavigatorFavoritesCommon::operationMoveAllowedForPasteboardItems(const std::vector<std::string>& paths,
                                                                      const std::string& destinationPath) {
  return OperationMoveAllowedForPaths(paths, destinationPath);
}

unsigned NavigatorFavoritesCommon::operationForDragSourceMask(unsigned mask, Gtk::Widget* sender,
                                                              const std::vector<std::string>& paths,
                                                              const std::string& destinationPath) {
  // A sender that is a NavigatorDragSource replaces the given mask with its own. For any other
  // sender, or null, the cast gives null and the mask stays as passed in.
  if (auto* source = dynamic_cast<NavigatorDragSource*>(sender))
    mask = source->draggingSourceOperationMaskForLocal(true);
  // The keys are read at the time of the call, so pressing or releasing one during a drag can
  // change the answer of the next call.
  const bool option = AppUtils::IsOptionKeyDown();
  const bool command = AppUtils::IsCommandKeyDown();
  const bool sameVolume = operationMoveAllowedForPasteboardItems(paths, destinationPath);
  return OperationForDragMask(mask, sameVolume, option, command);
}

unsigned NavigatorFavoritesCommon::maskForActions(Gdk::DragAction actions) {
  // Copy and move together give both bits; other actions, such as a link, are dropped.
  unsigned mask = 0;
  if (actions & Gdk::ACTION_COPY) mask |= kNavigatorDragCopy;
  if (actions & Gdk::ACTION_MOVE) mask |= kNavigatorDragMove;
  return mask;
}

Gdk::DragAction NavigatorFavoritesCommon::actionForOperation(unsigned operation) {
  // Compares whole values, not bits: a mask with both copy and move set matches neither and gives
  // no action, so pass a single operation.
  if (operation == kNavigatorDragMove) return Gdk::ACTION_MOVE;
  if (operation == kNavigatorDragCopy) return Gdk::ACTION_COPY;
  return Gdk::DragAction(0);
}

bool NavigatorFavoritesCommon::dragCopyMoveFiles(const std::vector<std::string>& files, const std::string& directory,
                                                 unsigned operation) {
  // A working copy, because determineFilesToCopy edits the list in place. When it returns false,
  // no drop is run and the result is still true.
  std::vector<std::string> toCopy = files;
  if (!CopyExistsDialogController::determineFilesToCopy(toCopy, directory, operation != kNavigatorDragMove))
    return true;
  // The conflicts still in the list are those the user agreed to replace.
  std::set<std::string> replaceable;
  // Must follow that call, as the list then holds what is left to do: with a, b and c dropped, b
  // and c in conflict and c skipped, the list is a and b, and b alone is replaceable.
  for (const std::string& file : toCopy)
    if (CopyExistsDialogController::fileConflicts(file, directory)) replaceable.insert(file);
  return RunCopyMoveDrop(toCopy, directory, operation, replaceable);
}

void NavigatorFavoritesCommon::copyMoveSelectedItemsHere(FileSysNode* node, bool doMoveOperation) {
  CopyMoveSelectedItemsHere(node, doMoveOperation);
}
