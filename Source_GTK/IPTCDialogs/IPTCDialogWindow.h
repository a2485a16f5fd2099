// The window of IPTC Info and the Stationery Pad over any CIPTCBaseDialog: the
// field widgets are built from the field table inside an IPTCFieldsBox, shown in
// the user's layout and bound both ways to the dialog's value controls; Tab and
// Shift-Tab go round the visible fields; every field's pop-up offers its pick
// list; the caption is spell-checked. The frame (.ui) holds only the buttons. The
// dialog kind supplies what OK and Cancel do and may add buttons and keys.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/fixed.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/CIPTCInfoControls.h"
#include "IPTCDialogs/IPTCFieldClusters.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CHeaderStatic.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKWindowController.h"

class IPTCDialogFrameButtons;
class IPTCFieldsBox;
class IPTCFieldAutocompleteHelper;
class SKDatePicker;

inline constexpr char kIPTCWindowOpenError[] = "The IPTC Info window could not be opened.";

class IPTCDialogWindow : public SKWindowController, public IPTCKeyViewLinker, public PopupMenuHandler,
                         public CFocusNotify {
 public:
  // Loads the frame and builds the fields; Loaded() tells whether that worked.
  IPTCDialogWindow(CIPTCBaseDialog& dialog, bool stationeryPad);
  ~IPTCDialogWindow() override;

  bool Loaded() const { return GetWindow() != nullptr && m_fixed != nullptr; }
  CIPTCBaseDialog& Dialog() const { return m_dialog; }
  bool IsStationeryPad() const { return m_stationeryPad; }

  // Shows the window modally until EndDialog; answers the end code (1 OK, 2 Cancel).
  int RunModal();
  void EndDialog(int code);
  // Shows the dialog's values again in every widget the user has not changed since.
  void ShowDialogValues();
  // A button of the frame that runs the action, then shows the dialog's values.
  Gtk::Button* AddButton(const std::string& label, std::function<void()> action);
  // Ctrl+key (any case) runs the action; Shift tells the two kinds of one key apart.
  void AddKey(unsigned keyval, bool shift, std::function<void()> action);

  // Default: end with 1 and 2. The close box and Escape run onCancel.
  std::function<void()> onOK;
  std::function<void()> onCancel;
  // After every button, key or pop-up choice, and on every tick of the dialog's timer.
  std::function<void()> afterAction;
  std::function<void()> onTick;
  // A user's choice in a bound pop-up or box, after the value control took it.
  std::function<void(CIPTCComboField&)> onComboChanged;
  std::function<void(CIPTCCheckField&)> onCheckToggled;

  // Widgets bound to the dialog's value controls: shown again with the values,
  // the user's changes copied back (then onComboChanged / onCheckToggled).
  void BindCombo(Gtk::ComboBoxText& box, CIPTCComboField& combo);
  void BindCheck(Gtk::CheckButton& box, CIPTCCheckField& check);
  // Enabled, shown and title follow the button's values.
  void BindButton(Gtk::Button& widget, CIPTCButton& button);
  void BindDate(SKDatePicker& picker, CIPTCDateField& date);
  // Runs a button's or key's action, then shows the dialog's values and runs afterAction.
  void RunAction(const std::function<void()>& action);
  // Besides the frame, the window's corner and size are kept under "<name>_Position"
  // and "<name>_Size"; restored now, saved when the dialog ends.
  void SetPositionName(const std::string& name);
  // Keeps `object` alive as long as the window.
  void Keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }
  // A box of the frame (.ui) by id, or null.
  Gtk::Box* FrameBox(const std::string& id) const;
  Gtk::CheckButton* CheckOf(const CIPTCCheckField& check) const;
  SKDatePicker* DateOf(const CIPTCDateField& date) const;

  // The widgets, for the dialog kinds and the tests.
  SKTextView* TextViewOf(const CIPTCEditField& field) const;
  // The widget the field's view sits in, placed and hidden with it (its frame or scroller).
  Gtk::Widget* OuterOf(const CIPTCEditField& field) const;
  Gtk::ComboBoxText* ComboOf(const CIPTCComboField& combo) const;
  Gtk::TreeView* TableViewOf(const CIPTCTableField& table) const;
  // The pop-up button of a control id (its Gtk::MenuButton and menu), or null.
  PopupMenuButton* PopupButton(uint32_t controlID) const;
  IPTCDialogPopups& Popups() { return m_popups; }
  // The snapshot, Job and Variables buttons, or null.
  IPTCDialogFrameButtons* FrameButtons() const { return m_frameButtons.get(); }
  // The field that has the keyboard focus, or null.
  CIPTCEditField* FocusedField() const;
  // The Tab target of a text view (Shift-Tab with `backwards`), or null.
  Gtk::Widget* TabTarget(Gtk::Widget* from, bool backwards) const;
  // The field whose text the user changed (the rest keep the dialog's bytes).
  bool UserEdited(const CIPTCEditField& field) const { return m_userEdited.count(&field) > 0; }
  static bool CaptionSpellCheckingAvailable();
  // The innermost window running modally, or null.
  static IPTCDialogWindow* Current();

  // IPTCKeyViewLinker
  void SetupNextResponder(IPTCClusterControl* next, IPTCClusterControl* responder) override;
  void SetupPreviousResponder(IPTCClusterControl* previous, IPTCClusterControl* responder) override;
  // PopupMenuHandler
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) override;
  void OnPopupMenuCommand(uint32_t commandID, int index) override;
  // SKWindowController
  void OnBnClickedOk() override;
  void OnBnClickedCancel() override;

  class Control;
  struct TextBinding;

 private:
  struct TableBinding;
  void BuildFields();
  // `focus`: the widget inside `widget` that takes the focus, when not `widget` or its
  // scroller's child; a widget already in the fields' container stays where it is.
  Control* AddControl(Gtk::Widget* widget, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool textView = false, bool editable = false, Gtk::Widget* focus = nullptr);
  Control* AddLabel(const std::string& text, int32_t x, int32_t y, int32_t width, bool heading = false);
  Control* AddTextField(CIPTCEditField& field, int32_t x, int32_t y, int32_t width, bool framed);
  Control* AddPopupButton(uint32_t controlID, int32_t x, int32_t y);
  Control* AddCombo(CIPTCComboField& combo, int32_t x, int32_t y, int32_t width);
  // The row's title: the pad's apply box titled with it, else a label.
  Control* AddRowTitle(const std::string& identifier, const std::string& title, int32_t width);
  Control* AddCheck(CIPTCCheckField& check, const std::string& title, int32_t x, int32_t y, int32_t width);
  // The rows outside the field table: the date (both dialogs) and the pad's image
  // preferences; the pad's merge controls.
  void BuildDialogRows();
  void AddMergeControl(CIPTCFieldCluster& cluster, const std::string& identifier);
  void SyncBoundControls();
  void AddTable(CIPTCFieldCluster& cluster, const IPTCDialogFieldRow& row, CIPTCTableField& table, int32_t y);
  void LayOut();
  // Moves the controls of a cluster that lie over one another apart, line by line.
  void SeparateControls(CIPTCFieldCluster& cluster);
  // The one column of IPTC Info as wide as `available`, never narrower than laid out.
  void WidenColumn(int32_t available);
  void ShowValue(CIPTCControl& control);
  void ShowText(TextBinding& binding, bool asUserEdit);
  void ShowTable(TableBinding& binding);
  void TextChanged(TextBinding& binding);
  bool OnKeyPress(GdkEventKey* event);
  void FocusInCaption();
  void SetUpSpellChecking();

  class Position;
  CIPTCBaseDialog& m_dialog;
  bool m_stationeryPad;
  IPTCDialogPopups m_popups;
  IPTCFieldsBox* m_fieldsBox = nullptr;
  Gtk::Fixed* m_fixed = nullptr;
  std::vector<std::unique_ptr<Control>> m_controls;
  std::vector<std::unique_ptr<CHeaderStatic>> m_headers;
  std::vector<CIPTCFieldCluster> m_clusters;
  std::vector<std::unique_ptr<TextBinding>> m_texts;
  std::vector<std::unique_ptr<TableBinding>> m_tables;
  std::map<const CIPTCComboField*, Gtk::ComboBoxText*> m_combos;
  std::map<const CIPTCCheckField*, Gtk::CheckButton*> m_checks;
  std::vector<std::pair<Gtk::Button*, CIPTCButton*>> m_buttons;
  std::map<const CIPTCDateField*, SKDatePicker*> m_dates;
  std::vector<std::shared_ptr<void>> m_kept;
  std::unique_ptr<Position> m_position;
  std::unique_ptr<IPTCDialogFrameButtons> m_frameButtons;
  std::map<uint32_t, std::unique_ptr<CPopupMenuButton>> m_popupButtons;
  std::map<Gtk::Widget*, Gtk::Widget*> m_nextResponders;
  std::map<Gtk::Widget*, Gtk::Widget*> m_prevResponders;
  std::set<const CIPTCEditField*> m_userEdited;
  struct KeyAction {
    unsigned keyval;
    bool shift;
    std::function<void()> action;
  };
  std::vector<KeyAction> m_keys;
  IPTCClusterControl* m_firstField = nullptr;
  IPTCDialogWindow* m_outer = nullptr;
  int m_endCode = 2;
  bool m_filling = false;
  int32_t m_extraWidth = 0;
  int32_t m_availableWidth = -1;
  sigc::connection m_widen;
};

// Called with every window before it runs: the dialog kinds add their buttons,
// keys and the actions of OK and Cancel here.
using IPTCDialogWindowSetUp = void (*)(IPTCDialogWindow& window);
void SetIPTCDialogWindowSetUp(IPTCDialogWindowSetUp setUp);

// The window hook of the dialogs: runs the dialog (already set up and filled) in
// this window; shows kIPTCWindowOpenError and answers 2 when the window cannot be
// opened.
int RunIPTCDialogWindow(CIPTCBaseDialog& dialog, bool stationeryPad);
