// List boxes: a single column of text items in a tree view inside a scrolled
// window. The items live in CListBoxDataSource, which keeps them sorted when
// asked and widens the column to the longest item once per burst of changes.
// Main thread only.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// CListBox::Create style bits.
inline constexpr uint32_t LBS_SORT = 0x2;
inline constexpr uint32_t LBS_MULTIPLESEL = 0x8;

class CListBoxDataSource {
 public:
  // Empty; the 0.1 s width timer runs from here until KillTimer.
  CListBoxDataSource();
  ~CListBoxDataSource();
  CListBoxDataSource(const CListBoxDataSource&) = delete;
  CListBoxDataSource& operator=(const CListBoxDataSource&) = delete;

  // Feeds the table from now on (not owned).
  void SetTableView(Gtk::TreeView* table);
  size_t Count() const { return m_items.size(); }
  const std::vector<std::string>& Items() const { return m_items; }
  // The item at the row; empty for a row outside the items.
  std::string ObjectValueForRow(int row) const;

  void AppendObject(const std::string& item, bool doSort);
  void InsertObject(const std::string& item, size_t index);
  void RemoveObjectAtIndex(size_t index);
  // Cancels a pending width update, empties the list and sizes the column at once.
  void RemoveAllObjects();
  // Case-sensitive character order.
  void SortItemsNow();
  void RequestSizeUpdate();
  // The timer's step: a due update runs once.
  void FireUpdateSizesTimer();
  void UpdateSizes();
  void KillTimer();

  // Seconds; the wall clock unless a test gives its own.
  void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
  double UpdateTime() const { return m_updateTime; }
  int SizeUpdateCount() const { return m_sizeUpdates; }
  // Mutes the table's selection reports while rows are rebuilt.
  std::function<void(bool)> muteSelection;

  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(text); }
    Gtk::TreeModelColumn<Glib::ustring> text;
  };
  const Columns& GetColumns() const { return m_columns; }
  Glib::RefPtr<Gtk::ListStore> Store() const { return m_store; }

 private:
  void Rebuild();
  Columns m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
  SKNativeObject m_table;
  std::vector<std::string> m_items;
  sigc::connection m_timer;
  double m_updateTime = -1.0;
  int m_sizeUpdates = 0;
  std::function<double()> m_clock;
};

// Reports a new selection as WA_SELCHANGE and a double click as WA_DBLCLK.
class ListBoxTarget : public SKActionTarget {
 public:
  using SKActionTarget::SKActionTarget;
  bool muted = false;
};

class CListBox : public CWnd {
 public:
  CListBox();
  ~CListBox() override;

  // Binds a tree view of a .ui file: it shows the data source's items; no reports.
  void Attach(SKNativeObject nativeObject) override;
  // Builds scroller, table and target; answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // The scroller of a list box built in code.
  SKNativeObject GetView() override;

  void SetSorted(bool sorted);
  void ResetContent();
  // The item count - 1 (also on a sorted list, where the item may stand elsewhere);
  // -1 for a null text.
  int AddString(const char* text);
  int AddString(const std::string& text) { return AddString(text.c_str()); }
  // The new count; -1 for an index at or beyond the count.
  int DeleteString(uint32_t index);
  void DeleteSelectedItems();
  // The item's length in UTF-16 units; -1 (string untouched) out of range.
  int GetText(uint32_t index, std::string& text);
  int GetCount();
  int GetCurSel();
  // -1 deselects all; any other row becomes the only selected one. Answers 0.
  int SetCurSel(int row);
  bool GetSel(int row);
  // Row -1 means every row. Answers 0.
  int SetSel(int row, bool select = true);
  int GetSelCount();
  // The selected rows in ascending order, at most `maxItems`; answers how many.
  int GetSelItems(int maxItems, int* items);
  // From start + 1, ignoring case, wrapping once unless start is -1.
  int FindStringExact(int start, const char* text);
  int FindStringExact(int start, const std::string& text) { return FindStringExact(start, text.c_str()); }
  int GetTopIndex();
  void SetTopIndex(int row);

  CListBoxDataSource& DataSource() { return m_dataSource; }
  Gtk::TreeView* Table() const { return dynamic_cast<Gtk::TreeView*>(m_pNativeObject.AsWidget()); }

 private:
  void BindTable(Gtk::TreeView& table);
  void Reload();
  std::vector<int> SelectedRows();
  CListBoxDataSource m_dataSource;
  SKNativeObject m_scrollView;
  SKOrphanedControl m_orphan;
  bool m_sorted = false;
};
