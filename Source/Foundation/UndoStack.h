// The undo history of one text: steps of insertions and deletions at character
// offsets. Typing runs join one step; a caller may group any edits into one step.
// One thread at a time (the widget's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SKTextEdit {
  bool insert = true;
  size_t offset = 0;  // in characters
  std::string text;   // UTF-8
  bool operator==(const SKTextEdit&) const = default;
};

class SKUndoStack {
 public:
  // Records an edit made to the text; clears the redo history.
  void Record(const SKTextEdit& edit);
  // The next edit starts a new step (the caret moved, the widget lost focus...).
  void BreakTyping() { m_typingOpen = false; }
  // Every edit until the matching EndGroup is one step.
  void BeginGroup();
  void EndGroup();

  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  // The edits that revert the last step, in the order to apply them; the step
  // moves to the redo history. Empty when there is nothing to undo.
  std::vector<SKTextEdit> TakeUndo();
  // The edits that make the last undone step again, in order.
  std::vector<SKTextEdit> TakeRedo();
  void Clear();
  size_t UndoDepth() const { return m_undo.size(); }

 private:
  using Step = std::vector<SKTextEdit>;
  bool JoinsTyping(const SKTextEdit& edit) const;
  std::vector<Step> m_undo;
  std::vector<Step> m_redo;
  int m_groupDepth = 0;
  bool m_groupOpen = false;
  bool m_typingOpen = false;
};
