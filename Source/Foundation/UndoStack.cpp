/*
 * Keeps two stacks of steps, each step a list of edits in the order they were made. Record adds to
 * the open group, to the running typing step or to a new step. TakeUndo and TakeRedo move a step
 * between the stacks and return the edits for the caller to apply; the text itself is never
 * touched here.
 */
#include "Foundation/UndoStack.h"

#include <glib.h>

namespace {

size_t CharCount(const std::string& text) { return static_cast<size_t>(g_utf8_strlen(text.c_str(), -1)); }

// A line break or a longer paste does not count as typing, so either one starts its own step and
// ends the run.
bool IsOneCharacter(const std::string& text) { return !text.empty() && CharCount(text) == 1 && text != "\n"; }

}  // namespace

bool SKUndoStack::JoinsTyping(const SKTextEdit& edit) const {
  if (!m_typingOpen || m_undo.empty() || m_undo.back().empty() || !IsOneCharacter(edit.text)) return false;
  const SKTextEdit& last = m_undo.back().back();
  if (last.insert != edit.insert) return false;
  // After "a" at offset 5, an insertion joins only at offset 6.
  if (edit.insert) return edit.offset == last.offset + CharCount(last.text);
  // Backspace runs end where the last one began; forward deletes stay in place.
  return edit.offset + 1 == last.offset || edit.offset == last.offset;
}

void SKUndoStack::Record(const SKTextEdit& edit) {
  m_redo.clear();
  if (m_groupDepth > 0) {
    // The step is created with the group's first edit, so an empty group leaves nothing to undo.
    if (!m_groupOpen) {
      m_undo.emplace_back();
      m_groupOpen = true;
    }
    m_undo.back().push_back(edit);
    return;
  }
  if (JoinsTyping(edit)) {
    m_undo.back().push_back(edit);
  } else {
    m_undo.push_back({edit});
  }
  m_typingOpen = IsOneCharacter(edit.text);
}

void SKUndoStack::BeginGroup() {
  // Only the outermost group resets the state; inner groups add to the same step.
  if (m_groupDepth++ == 0) {
    m_groupOpen = false;
    m_typingOpen = false;
  }
}

void SKUndoStack::EndGroup() {
  if (m_groupDepth > 0 && --m_groupDepth == 0) m_groupOpen = false;
}

std::vector<SKTextEdit> SKUndoStack::TakeUndo() {
  m_typingOpen = false;
  if (m_undo.empty()) return {};
  Step step = std::move(m_undo.back());
  m_undo.pop_back();
  std::vector<SKTextEdit> out;
  // Reversed and inverted: "a" inserted at 0 and "b" at 1 come back as delete "b" at 1, then
  // delete "a" at 0.
  for (auto it = step.rbegin(); it != step.rend(); ++it) out.push_back({!it->insert, it->offset, it->text});
  m_redo.push_back(std::move(step));
  return out;
}

std::vector<SKTextEdit> SKUndoStack::TakeRedo() {
  m_typingOpen = false;
  if (m_redo.empty()) return {};
  Step step = std::move(m_redo.back());
  m_redo.pop_back();
  std::vector<SKTextEdit> out = step;
  m_undo.push_back(std::move(step));
  return out;
}

void SKUndoStack::Clear() {
  m_undo.clear();
  m_redo.clear();
  m_typingOpen = false;
}
