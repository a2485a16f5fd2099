/*
 * Edits a working copy of a sequence's text and writes it back to the sequence at confirmation,
 * through the static functions of CSequence. InitSequence has to come first, because it fills
 * m_sequenceText, which the other steps read. FillPopupMenu builds the items that ChooseMenuItem
 * indexes, so the menu must be rebuilt once the text or the recent list has changed.
 */
#include "Variables/CSetSequence.h"

#include "Foundation/StringUtils.h"
#include "Variables/CSequence.h"

const std::string& CSetSequence::PositionName() {
  static const std::string name = "SequenceDialog";
  return name;
}

void CSetSequence::InitSequence() {
  m_sequenceText = CSequence::GetSequenceString(m_sequence);
  CSequence::FindInSequenceMenu(m_sequenceText);
  RefreshPopupEnabled();
}

void CSetSequence::RefreshPopupEnabled() {
  m_popupEnabled = CSequence::IsValidWithPrefix(m_sequenceText) || CSequence::GetSequenceMenuCount() > 0;
}

void CSetSequence::FillPopupMenu() {
  m_menuItems.clear();
  int found = -1;
  if (CSequence::IsValidWithPrefix(m_sequenceText)) {
    // The index is kept for the loop below, which marks that entry; a negative value marks
    // nothing.
    found = CSequence::FindInSequenceMenu(m_sequenceText);
    PopupMenuItem item;
    item.value = m_sequenceText;
    if (found < 0) {
      item.title = StringPrintf("Add \"%s\"", m_sequenceText.c_str());
      item.command = kActionAdd;
    } else {
      item.title = StringPrintf("Remove \"%s\"", m_sequenceText.c_str());
      item.command = kActionRemove;
    }
    m_menuItems.push_back(item);
  }
  const int count = CSequence::GetSequenceMenuCount();
  for (int i = 0; i < count; ++i) {
    PopupMenuItem item;
    item.title = item.value = CSequence::GetSequenceMenuItem(i);
    item.command = kActionPick;
    item.marked = (i == found);
    m_menuItems.push_back(item);
  }
}

void CSetSequence::ChooseMenuItem(size_t index) {
  if (index >= m_menuItems.size()) return;
  const PopupMenuItem item = m_menuItems[index];
  switch (item.command) {
    case kActionAdd:
      CSequence::AddToSequenceMenu(m_sequenceText);
      break;
    case kActionRemove:
      CSequence::RemoveFromSequenceMenu(m_sequenceText);
      m_sequenceText.clear();
      break;
    case kActionPick:
      m_sequenceText = item.value;
      break;
    default:
      break;
  }
  // The enabled state depends on both the text and the recent list, and the actions above change
  // one or the other.
  RefreshPopupEnabled();
}

bool CSetSequence::ResetSequence() {
  if (CSequence::ValidateSequenceString(m_sequenceText) != 0) return false;
  // "IMG_0042" loses four digits, which leaves "IMG_" and a width of 4; three zeros and a 1 then
  // make "IMG_0001".
  std::string text = m_sequenceText;
  size_t width = 0;
  while (!text.empty() && text.back() >= '0' && text.back() <= '9') {
    text.pop_back();
    ++width;
  }
  text.append(width - 1, '0');
  text.push_back('1');
  m_sequenceText = text;
  return true;
}

bool CSetSequence::ConfirmSequence() {
  if (CSequence::ValidateSequenceString(m_sequenceText) != 0) return false;
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  if (CSequence::ParseSequenceString(m_sequenceText, &prefix, &number, &width, true) != kSequenceParseOK)
    return false;
  CSequence::SetSequence(m_sequence, prefix, number, width);
  // Null stands for the global sequence, so both tests lead to saving it; another sequence is
  // changed in memory without being saved here.
  if (m_sequence == nullptr || m_sequence == CSequence::GetGlobal()) CSequence::SaveGlobalSequence();
  return true;
}
