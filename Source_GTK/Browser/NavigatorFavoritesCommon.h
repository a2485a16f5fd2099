// What the folder navigator and the favourites pane share on screen: their
// context-menu items, the colour-label submenu with its swatches, the drag
// operation of a drop onto a folder, and copying or moving dropped files (after
// the replace questions) or the frontmost sheet's selection into a folder.
//
// Threads: main thread only.
#pragma once

#include <gdkmm/dragcontext.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <functional>
#include <string>
#include <vector>

class FileSysNode;

// The pane's data source answers the colour-label items.
class NavigatorColorLabelTarget {
 public:
  virtual ~NavigatorColorLabelTarget() = default;
  // Label 0 (none) to 7 (orange), in the menu's order.
  virtual void setNodeLabelColor(FileSysNode* node, int label) = 0;
  virtual void setColorLabelNone(FileSysNode* node) { setNodeLabelColor(node, 0); }
  virtual void setColorLabelGray(FileSysNode* node) { setNodeLabelColor(node, 1); }
  virtual void setColorLabelGreen(FileSysNode* node) { setNodeLabelColor(node, 2); }
  virtual void setColorLabelPurple(FileSysNode* node) { setNodeLabelColor(node, 3); }
  virtual void setColorLabelBlue(FileSysNode* node) { setNodeLabelColor(node, 4); }
  virtual void setColorLabelYellow(FileSysNode* node) { setNodeLabelColor(node, 5); }
  virtual void setColorLabelRed(FileSysNode* node) { setNodeLabelColor(node, 6); }
  virtual void setColorLabelOrange(FileSysNode* node) { setNodeLabelColor(node, 7); }
};

// The pane's data source answers the items of a folder's menu.
class NavigatorFolderMenuTarget : public NavigatorColorLabelTarget {
 public:
  virtual void newFolder(FileSysNode* node) = 0;
  virtual void revealInFinder(FileSysNode* node) = 0;
  virtual void openInNewContactSheet(FileSysNode* node) = 0;
  virtual void openInExistingContactSheet(FileSysNode* node) = 0;
  virtual void openSubFoldersInNewContactSheet(FileSysNode* node) = 0;
  virtual void openSubFoldersReplacingContactSheet(FileSysNode* node) = 0;
  virtual void copySelectionHere(FileSysNode* node) = 0;
  virtual void moveSelectionHere(FileSysNode* node) = 0;
  virtual void refreshItem(FileSysNode* node) = 0;
};

// A widget of the program that starts drags tells which operations it allows for
// a drop inside the program.
class NavigatorDragSource {
 public:
  virtual ~NavigatorDragSource() = default;
  // Bits 1 copy, 16 move.
  virtual unsigned draggingSourceOperationMaskForLocal(bool isLocal) = 0;
};

class NavigatorFavoritesCommon {
 public:
  // The target and action of a menu item: called with the item's node.
  using NodeAction = std::function<void(FileSysNode*)>;

  // Appends an item with the title and action to the menu; answers it (null when
  // the menu took none).
  static Gtk::MenuItem* addContextualMenu(Gtk::Menu& menu, const std::string& title, NodeAction action,
                                          FileSysNode* node);
  // A 22 by 18 swatch of the colour with a one-pixel black frame; null when it
  // could not be drawn.
  static Glib::RefPtr<Gdk::Pixbuf> colorClassImageWithColor(double red, double green, double blue);
  // A new, not yet appended item with the swatch (none when `withSwatch` is false
  // or drawing failed) and a check mark when `state` is true.
  static Gtk::CheckMenuItem* buildMenuItemWithLabel(const std::string& label, NodeAction action, double red,
                                                    double green, double blue, bool withSwatch, bool state,
                                                    FileSysNode* node);
  static std::string labelTextFromFinderForIndex(int index, const std::string& defaultText);
  // The colour-label submenu: "None", then Red, Orange, Yellow, Green, Blue, Purple, Gray.
  static Gtk::Menu* colorLabelMenuForNode(FileSysNode* node, NavigatorColorLabelTarget* target);
  // "Color Label" with the colour-label submenu.
  static void addColorLabelMenu(Gtk::Menu& menu, FileSysNode* node, NavigatorColorLabelTarget* target);
  // The two items that open the node in a new or the current contact sheet.
  static void addOpenMenuItems(Gtk::Menu& menu, FileSysNode* node, NavigatorFolderMenuTarget* target);
  // A folder's items: New Folder, Show in File Manager, the two opens, the two opens with
  // the sub-folders when it has children, copying or moving the frontmost sheet's
  // selection here when it has one, and Refresh.
  static void addFolderMenuItems(Gtk::Menu& menu, FileSysNode* node, NavigatorFolderMenuTarget* target);
  // The node an item of these menus stands for; null for other items.
  static FileSysNode* representedNode(Gtk::MenuItem* item);

  static bool operationMoveAllowedForPasteboardItems(const std::vector<std::string>& paths,
                                                     const std::string& destinationPath);
  // 0 none, 1 copy, 16 move, from the drag's mask (or the source's own mask when
  // it is a NavigatorDragSource), the keys held and whether the drop stays on one volume.
  static unsigned operationForDragSourceMask(unsigned mask, Gtk::Widget* sender, const std::vector<std::string>& paths,
                                             const std::string& destinationPath);
  // Drag masks of GDK actions and back.
  static unsigned maskForActions(Gdk::DragAction actions);
  static Gdk::DragAction actionForOperation(unsigned operation);

  // Asks about duplicates and files to replace, then copies or moves the rest into
  // the folder behind the progress window. False when the run failed or stopped;
  // true also when the user declined in the questions (nothing copied then).
  static bool dragCopyMoveFiles(const std::vector<std::string>& files, const std::string& directory,
                                unsigned operation);
  // Copies or moves the frontmost contact sheet's selection into the node's folder.
  static void copyMoveSelectedItemsHere(FileSysNode* node, bool doMoveOperation);
};
