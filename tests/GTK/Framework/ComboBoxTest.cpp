/*
 * Checks a combo box wrapper in its two forms, a plain pop-up and an editable box, and a pop-up
 * that lists font families. The forms differ in sorting, in return values and in how they match
 * text, so each has its own test. Calls on the wrapper stand for the program's changes, while
 * calls on the native GTK widget stand for the user's. Only the latter may reach the action
 * handler, and only once one is set.
 */
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CComboBox.h"

namespace {

using sktest::ActionRecorder;
using sktest::ControlHost;

// Reads the titles back through the wrapper in list order, so the tests see where each string
// really went.
std::vector<std::string> Titles(CComboBox& combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    std::string title;
    combo.GetLBText(i, title);
    out.push_back(title);
  }
  return out;
}

// Gives null when the native object is not a Gtk::ComboBoxText. Changes made through this pointer
// bypass the wrapper, as a user's would.
Gtk::ComboBoxText* NativeOf(CComboBox& combo) {
  return dynamic_cast<Gtk::ComboBoxText*>(combo.GetNativeObject().AsWidget());
}

TEST(ComboBoxTest, SortedPopUpInsertsCaseSensitively) {
  ControlHost host;
  CComboBox sorted, plain;
  sorted.Create(CBS_SORT | kControlStyleVisible, {0, 0, 99, 9}, &host.wnd, 3);
  plain.Create(kControlStyleVisible, {0, 30, 99, 59}, &host.wnd, 4);
  // The indices are those at the moment of insertion. In the sorted box "c" goes in before "d" at
  // 1, so "e" lands at 3, and "B" goes to 0 because capitals sort before small letters. The plain
  // box simply appends.
  struct Row {
    const char* text;
    int sortedIndex, plainIndex;
  } rows[] = {{"b", 0, 0}, {"d", 1, 1}, {"c", 1, 2}, {"e", 3, 3}, {"B", 0, 4}};
  for (const Row& row : rows) {
    EXPECT_EQ(sorted.AddString(row.text), row.sortedIndex) << row.text;
    EXPECT_EQ(plain.AddString(row.text), row.plainIndex) << row.text;
  }
  EXPECT_EQ(Titles(sorted), (std::vector<std::string>{"B", "b", "c", "d", "e"}));
  EXPECT_EQ(Titles(plain), (std::vector<std::string>{"b", "d", "c", "e", "B"}));
  // Never lower than 22; taller rectangles keep their height.
  int width = 0, height = 0;
  // The sorted box was given rows 0 to 9, a height of 10, which is raised to 22. The plain one
  // runs from 30 to 59 and keeps its 30.
  NativeOf(sorted)->get_size_request(width, height);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 22);
  NativeOf(plain)->get_size_request(width, height);
  EXPECT_EQ(height, 30);
}

TEST(ComboBoxTest, SelectStringPrefixAndWrapTable) {
  ControlHost host;
  CComboBox popup;
  popup.Create(kControlStyleVisible, {0, 0, 99, 21}, &host.wnd, 3);
  for (const char* title : {"Apple", "Cat", "cab"}) popup.AddString(title);
  // The search ignores case, starts after the given index and wraps round. From 1, "ca" finds
  // "cab" at 2; from 2 it wraps to "Cat" at 1; from 0, "a" comes all the way back to "Apple"
  // itself. "Apples" is longer than the title and matches nothing. The rows build on each other,
  // since a failed search keeps the earlier selection.
  struct Row {
    int start;
    const char* text;
    int found, selected;
  } rows[] = {{-1, "ca", 1, 1}, {1, "ca", 2, 2}, {2, "ca", 1, 1}, {-1, "APP", 0, 0},
              {0, "dog", -1, 0}, {-1, "Apples", -1, 0}, {0, "a", 0, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(popup.SelectString(row.start, row.text), row.found) << row.start << " " << row.text;
    EXPECT_EQ(popup.GetCurSel(), row.selected) << row.start << " " << row.text;
  }
}

TEST(ComboBoxTest, IndicesOutOfRangeChangeNothing) {
  ControlHost host;
  CComboBox popup;
  popup.Create(kControlStyleVisible, {0, 0, 99, 21}, &host.wnd, 3);
  EXPECT_EQ(popup.GetCurSel(), -1);
  popup.AddString("one");
  popup.AddString("two");
  EXPECT_EQ(popup.SetCurSel(1), 1);
  // An index of -1 is refused like any other bad one and does not clear the selection.
  EXPECT_EQ(popup.SetCurSel(-1), -1);
  EXPECT_EQ(popup.SetCurSel(2), -1);
  EXPECT_EQ(popup.GetCurSel(), 1);
  // As an unsigned number -1 becomes the largest 32-bit value, so it must be caught by the upper
  // limit.
  EXPECT_EQ(popup.DeleteString(static_cast<uint32_t>(-1)), -1);
  EXPECT_EQ(popup.DeleteString(2), -1);
  // A successful deletion returns the number of titles left, here 1.
  EXPECT_EQ(popup.DeleteString(0), 1);
  std::string text = "kept";
  // Only index 0 remains after the deletion, so 1 is out of range and the caller's string must
  // stay untouched.
  popup.GetLBText(1, text);
  EXPECT_EQ(text, "kept");
  popup.GetLBText(-1, text);
  EXPECT_EQ(text, "kept");
  // A pop-up has no text of its own.
  popup.SetWindowText("two");
  popup.GetWindowText(text);
  EXPECT_EQ(text, "");
  popup.ResetContent();
  EXPECT_EQ(popup.GetCount(), 0);
}

TEST(ComboBoxTest, EditableComboBox) {
  ControlHost host;
  CComboBox combo;
  combo.Create(CBS_DROPDOWN | CBS_SORT | kControlStyleVisible, {0, 0, 99, 21}, &host.wnd, 3);
  EXPECT_TRUE(combo.IsEditable());
  // The editable box returns -1 even though the string is added, and CBS_SORT has no effect on its
  // order.
  EXPECT_EQ(combo.AddString("Rome"), -1);
  EXPECT_EQ(combo.AddString("Paris"), -1);
  EXPECT_EQ(Titles(combo), (std::vector<std::string>{"Rome", "Paris"})) << "values are appended";
  // Here too -1 is no sign of failure; GetCurSel has to be asked whether the value was found.
  EXPECT_EQ(combo.SelectString(-1, "Paris"), -1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  std::string text;
  combo.GetWindowText(text);
  EXPECT_EQ(text, "Paris");
  EXPECT_EQ(combo.SelectString(-1, "par"), -1);
  EXPECT_EQ(combo.GetCurSel(), 1) << "only an exact value is selected";
  // Text equal to a list value also selects that value, while other text such as "Oslo" just stays
  // in the entry.
  combo.SetWindowText("Rome");
  EXPECT_EQ(combo.GetCurSel(), 0);
  combo.SetWindowText("Oslo");
  combo.GetWindowText(text);
  EXPECT_EQ(text, "Oslo");
}

TEST(ComboBoxTest, ReportsSelectionAndTypingButNotTheProgramsChanges) {
  ControlHost host;
  ActionRecorder recorder;
  CComboBox popup, combo;
  popup.Create(kControlStyleVisible, {0, 0, 99, 21}, &host.wnd, 3);
  combo.Create(CBS_DROPDOWN | kControlStyleVisible, {0, 30, 99, 51}, &host.wnd, 4);
  for (CComboBox* c : {&popup, &combo}) {
    c->AddString("one");
    c->AddString("two");
  }
  NativeOf(popup)->set_active(1);
  EXPECT_TRUE(recorder.reports.empty()) << "no handler yet";
  popup.SetWindowActionCallbackHandler(&recorder);
  combo.SetWindowActionCallbackHandler(&recorder);
  // These calls change both boxes after the handlers are set, so an empty list shows that the
  // program's own changes are held back. They also leave the pop-up at 0 and the editable box at
  // 1, which makes each pick below a real change.
  popup.SetCurSel(0);
  combo.SetCurSel(0);
  combo.SetWindowText("typed");
  combo.SelectString(-1, "two");
  EXPECT_TRUE(recorder.reports.empty());
  NativeOf(popup)->set_active(1);                // the user picks a title
  NativeOf(combo)->set_active(0);                // ... a list value
  NativeOf(combo)->get_entry()->set_text("ab");  // ... types
  // Picking a list value also changes the text in the entry, yet it must give one WA_SELCHANGE and
  // no WA_EDITCHANGE.
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{
                                  {3, WA_SELCHANGE}, {4, WA_SELCHANGE}, {4, WA_EDITCHANGE}}));
}

TEST(ComboBoxTest, FontPopUpListsFamiliesInTheirOwnFace) {
  ControlHost host;
  CFontComboBox fonts;
  EXPECT_EQ(fonts.Create(kControlStyleVisible, {0, 0, 199, 21}, &host.wnd, 5), 1);
  auto* popup = dynamic_cast<FontPopUpButton*>(fonts.GetNativeObject().AsWidget());
  ASSERT_NE(popup, nullptr);
  ASSERT_GT(popup->Count(), 0);
  // Neighbours are compared with case folded, so the order does not depend on capitals in family
  // names.
  for (int i = 1; i < popup->Count(); ++i)
    EXPECT_LE(Glib::ustring(popup->FamilyAt(i - 1)).casefold(), Glib::ustring(popup->FamilyAt(i)).casefold());
  EXPECT_EQ(fonts.GetSelectedFontName(), "");
  // The last family in the list is used because the installed fonts differ from one machine to the
  // next.
  std::string last = popup->FamilyAt(popup->Count() - 1);
  fonts.SelectFontName(last.c_str());
  EXPECT_EQ(fonts.GetSelectedFontName(), last);
  fonts.SelectFontName("No Such Family 123");
  // These bytes are not valid UTF-8. Like the unknown name before them, they must leave the
  // selection alone.
  fonts.SelectFontName("\xFF\xFE");
  EXPECT_EQ(fonts.GetSelectedFontName(), last);
  // The cell shows each name in its own family.
  std::vector<Gtk::CellRenderer*> cells = popup->get_cells();
  ASSERT_EQ(cells.size(), 1u);
  popup->set_active(0);
  GtkTreeIter iter;
  ASSERT_TRUE(gtk_combo_box_get_active_iter(popup->gobj(), &iter));
  // The renderer holds a row's values only after they are applied to it. Doing this by hand for
  // the active row avoids having to draw the pop-up.
  gtk_cell_area_apply_attributes(gtk_cell_layout_get_area(GTK_CELL_LAYOUT(popup->gobj())),
                                 gtk_combo_box_get_model(popup->gobj()), &iter, FALSE, FALSE);
  gchar* family = nullptr;
  g_object_get(cells[0]->gobj(), "family", &family, nullptr);
  EXPECT_EQ(std::string(family ? family : ""), popup->FamilyAt(0));
  // g_object_get hands out a copy of the string, which the caller must free.
  g_free(family);
}

}  // namespace
