// The Set Sequence dialog's logic: the sequence text the user edits, the recent
// sequences pop-up menu (add, remove, pick), reset and confirm. The window
// controller exchanges m_sequenceText and m_popupEnabled with its controls around
// every call. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/PopupMenuItem.h"

class CSequence;


class CSetSequence {
 public:
  enum : int { kActionAdd = 1, kActionRemove = 2, kActionPick = 3 };
  static constexpr uint32_t kPopupButtonID = 1073;
  // "SequenceDialog"
  static const std::string& PositionName();

  // Null: the global sequence.
  explicit CSetSequence(CSequence* sequence = nullptr) : m_sequence(sequence) {}

  // Shows the edited sequence's text and lets the recent entry with the same
  // prefix and width take its number.
  void InitSequence();
  // Enabled for a valid text with a prefix or a non-empty recent list.
  void RefreshPopupEnabled();
  // Rebuilds m_menuItems for the current text.
  void FillPopupMenu();
  // Acts on item `index` of m_menuItems; out of range does nothing.
  void ChooseMenuItem(size_t index);
  // Number 1 with the same prefix and width; false (text untouched) when the text
  // is not valid, so the caller selects it for correction.
  bool ResetSequence();
  // Stores a valid text into the sequence (saving the global one); false when the
  // text is not valid and the dialog must stay open.
  bool ConfirmSequence();

  std::vector<PopupMenuItem> m_menuItems;
  std::string m_sequenceText;  // the edit field
  bool m_popupEnabled = false;
  CSequence* m_sequence = nullptr;
};
