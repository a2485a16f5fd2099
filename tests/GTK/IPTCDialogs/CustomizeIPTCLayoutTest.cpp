// The two layout customization dialogs on screen: the stored layout in the tables,
// a row dropped from the pad's left table onto the right one (the drop handler fed
// synthesised drag data, as pointer drags are unreliable under Xvfb), a move within
// a table, the row-count and switch cells, OK storing and Restore Defaults + Cancel
// storing nothing.
#include <gtest/gtest.h>
#include <gtkmm/treeview.h>

#include <string>
#include <vector>

#include "Foundation/MessageBoxQueue.h"
#include "GtkTestSupport.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/IPTCDialogs/LayoutCustomizationDialogs.h"
#include "TestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

CIPTCFieldInfo Field(const std::string& id, int column, int rows = 0) {
  return CIPTCFieldInfo(id, "", rows, column, true, true);
}

std::vector<std::string> Column(const IPTCFieldLayout& layout, int column) {
  std::vector<std::string> ids;
  for (const CIPTCFieldInfo& f : layout)
    if (f.column == column) ids.push_back(f.identifier);
  return ids;
}

class CustomizeIPTCLayoutTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
  }
};

TEST_F(CustomizeIPTCLayoutTest, APadRowDroppedOnTheRightColumnIsStoredThereOnOK) {
  IPTCFieldLayout layout = {Field("Headline", 0, 3), Field("City", 0), Field("Credit", 0), Field("Source", 1)};
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCStationerySettings);
  CustomizeIPTCLayoutDialogController controller(true);
  ASSERT_NE(controller.GetWindow(), nullptr);
  CCustomizeIPTCLayoutDialog* dialog = controller.Dialog();
  sktest::WhenModal([&](Gtk::Window& window) {
    sktest::PumpEvents(50);
    FieldListEditorView& left = dialog->m_iptcListEditors[0];
    FieldListEditorView& right = dialog->m_iptcListEditors[1];
    ASSERT_TRUE(left.Table() && right.Table());
    EXPECT_EQ(left.Table()->get_model()->children().size(), 3u);
    EXPECT_EQ(right.Table()->get_model()->children().size(), 1u);
    // The row-count cell: Headline's 3 can be changed, City's single line cannot.
    bool enabled = false;
    EXPECT_EQ(left.Editor()->RowsMenuIndex(0, enabled), 1);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(left.Editor()->RowsMenuIndex(1, enabled), 1);
    EXPECT_FALSE(enabled);
    // Select City in the left table as the user would, then drop it on the right.
    Gtk::TreeModel::Path city;
    city.push_back(1);
    left.Table()->get_selection()->select(city);
    std::string internal, external;
    left.Editor()->DragData(internal, external);
    ASSERT_TRUE(right.HandleDrop(0, kFieldRowsExternalType, external, &left));
    EXPECT_EQ(right.Table()->get_model()->children().size(), 2u);
    EXPECT_EQ(right.Table()->get_selection()->count_selected_rows(), 1);
    EXPECT_TRUE(right.Table()->get_selection()->is_selected(Gtk::TreeModel::Path("0")));
    EXPECT_EQ(left.Table()->get_model()->children().size(), 2u);
    // A move inside the left table: Credit before Headline.
    ASSERT_TRUE(left.HandleDrop(0, kFieldRowsInternalType, "1", &left));
    EXPECT_TRUE(left.Table()->get_selection()->is_selected(Gtk::TreeModel::Path("0")));
    // Data without rows from a table that is none of ours is refused.
    EXPECT_FALSE(right.HandleDrop(0, kFieldRowsInternalType, "0", nullptr));
    sktest::ClickButton(window, "OK");
  });
  EXPECT_EQ(AppUtils::RunModalDialog(dialog), 1);
  IPTCFieldLayout stored;
  LoadCustomizedIPTCLayout(stored, kCustomizedIPTCStationerySettings);
  EXPECT_EQ(Column(stored, 0), (std::vector<std::string>{"Credit", "Headline"}));
  EXPECT_EQ(Column(stored, 1), (std::vector<std::string>{"City", "Source"}));
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.front().column, 0);  // the left column first
}

TEST_F(CustomizeIPTCLayoutTest, RestoreDefaultsThenCancelStoresNothing) {
  IPTCFieldLayout layout = {Field("City", 0)};
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);
  const std::string before = CPreferences::GetPreferences()->GetString(kCustomizedIPTCInfoSettings, "");
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    shown = true;
    sktest::PumpEvents(50);
    sktest::ClickButton(window, "Restore Defaults");
    std::vector<Gtk::TreeView*> tables;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
      if (auto* t = dynamic_cast<Gtk::TreeView*>(w)) tables.push_back(t);
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(&window);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_GT(tables[0]->get_model()->children().size(), 50u);
    sktest::ClickButton(window, "Cancel");
  });
  EXPECT_FALSE(RunCustomizeIPTCInfoDialog(nullptr));
  EXPECT_TRUE(shown);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString(kCustomizedIPTCInfoSettings, ""), before);
}

}  // namespace
