// The pop-up menus of a dialog's fields and what their entries do: the menus are
// rebuilt from the field's text each time one opens, and a chosen entry changes
// the field, the table or the pick list. Each pop-up button has a control id made
// from its field-table row and its place among the row's menus. The window sets
// the three reach-outs below so that commands reach the widget's selection and the
// focused field; without them the field's text alone is worked on. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Foundation/PopupMenuItem.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"

// The dialogs that pick-list commands open, a program service (the start-up puts
// together the windows' ones). The service or any of its dialogs may be missing; the
// command is then logged and does nothing.
struct IPTCPickListDialogServices {
  void (*runPickListEditor)(CIPTCBaseDialog& dialog, const std::string& key) = nullptr;
  // Both edit `text` in place and answer false when cancelled.
  bool (*runKeywordsDialog)(CIPTCBaseDialog& dialog, std::string& text) = nullptr;
  bool (*runStructuredKeywords)(CIPTCBaseDialog& dialog, std::string& text) = nullptr;
};

// The id of a row's menu `menu` (0-based: a column, a part of Location Created,
// the second Routing Destinations menu); 0 when the row has no such menu.
uint32_t IPTCPopupControlID(int rowNumber, int menu);

class IPTCDialogPopups {
 public:
  explicit IPTCDialogPopups(CIPTCBaseDialog& dialog) : m_dialog(dialog) {}

  // The rebuilt menu of the control, or null when the id is none of this dialog's
  // pop-ups (in military mode: Edit Status, Copyright and Copyright URL have none).
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t controlID);
  // Carries out the entry at `index` of the control's last menu; a negative index
  // does nothing. An index past the menu throws std::out_of_range.
  void OnPopupMenuCommand(uint32_t controlID, int index);
  void InsertPickListChoice(const std::vector<PopupMenuItem>& items, CIPTCEditField& field, int index,
                            const std::string& key);
  void InsertTablePickListChoice(const std::vector<PopupMenuItem>& items, CIPTCTableField& table, int index,
                                 const std::string& key);
  // Replaces the focused field's selection; nothing without a focused field.
  void PasteText(const std::string& text);
  // The keywords dialogs on the Keywords field; OnFieldEdited only when they changed it.
  void RunKeywordsForField();
  void RunStructuredKeywordsForField();

  // The text field a control's menu works on, or null (tables, unknown ids).
  CIPTCEditField* FieldOf(uint32_t controlID) const;
  CIPTCTableField* TableOf(uint32_t controlID) const;

  // Replaces the widget's selection of the field by the text (as the user would);
  // false when it could not, and the text is then put at the field's end.
  std::function<bool(CIPTCEditField& field, const std::string& text)> replaceSelection;
  // The field that has the keyboard focus, or null.
  std::function<CIPTCEditField*()> focusedField;
  // A command rewrote the field's or table's value; the widget shows it again.
  std::function<void(CIPTCControl& control)> valueChanged;

 private:
  struct Target {
    const IPTCDialogFieldRow* row = nullptr;
    int menu = 0;
  };
  bool Find(uint32_t controlID, Target& target) const;
  std::string KeyOf(const Target& target) const;
  void SetText(CIPTCEditField& field, const std::string& text, bool notify);
  CIPTCBaseDialog& m_dialog;
  std::map<uint32_t, std::vector<PopupMenuItem>> m_items;
};

// The text-field rules of the commands, for the window and the tests. `separator`
// is the field separator character.
std::string IPTCAppendItem(const std::string& text, const std::string& value, char separator);
std::string IPTCRemoveItem(const std::string& text, const std::string& value, char separator);
std::string IPTCAppendLine(const std::string& text, const std::string& value);
std::string IPTCRemoveLine(const std::string& text, const std::string& value, char separator);
