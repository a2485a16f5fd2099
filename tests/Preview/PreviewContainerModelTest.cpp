// The container's modes, its move memory, the selected preview, scrolling in step
// and the title; the binding of the window to contact sheets through their signals.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Preview/PreviewDocumentAccessor.h"
#include "Preview/PreviewWindowModel.h"
#include "Settings/SettingsStore.h"
#include "SheetGrids.h"

namespace {

class Container;

// A pane that behaves as a one-up view does towards the container.
class FakePane : public PreviewPane {
 public:
  explicit FakePane(std::string label) : label(std::move(label)) {}
  void SetContactSheetViewAndDocument(ContactSheetViewRef, CSKDoc* d) override { document = d; }
  // Writes each change to the shared log, such as "A=5" or "B=none", so a test can check the order
  // across both panes. The log pointer must be set before the first call.
  void SetPreviewItem(uint32_t c) override {
    cell = c;
    log->push_back(label + "=" + (c == kPreviewNoCell ? std::string("none") : std::to_string(c)));
  }
  uint32_t PreviewItem() const override { return cell; }
  void SetFocus() override;
  void SetDrawSelectionFrame(bool on) override { frame = on; }
  void ItemChanged() override { ++changed; }
  void ZoomChanged() override {}
  std::string StatusMessage() override { return cell == kPreviewNoCell ? "[none selected]" : "P" + std::to_string(cell); }
  // A limit of 0 means that the pane does not clip. Otherwise a larger delta is replaced in place
  // by the correction, not by the cut delta: with limit 10 and delta 30, d[0] becomes 10 - 30 =
  // -20.
  bool WouldClipDeltaH(int32_t d[2]) override {
    if (limitH == 0 || std::abs(d[0]) <= std::abs(limitH)) return false;
    d[0] = limitH - d[0];
    return true;
  }
  bool WouldClipDeltaV(int32_t d[2]) override {
    if (limitV == 0 || std::abs(d[1]) <= std::abs(limitV)) return false;
    d[1] = limitV - d[1];
    return true;
  }
  // Keeps the last delta instead of adding them up, so a test sees exactly what the model passed
  // on.
  void SynchScrollByDelta(const int32_t d[2]) override { scrolled = {d[0], d[1]}; }
  void SetViewName(const std::string& n) override { name = n; }
  // An empty pane asks for nothing. Otherwise it adds one full-size request for its cell, which is
  // what the document's query then counts.
  void PriorityItems(std::vector<DocumentItem>& items) override {
    if (cell == kPreviewNoCell) return;
    DocumentItem item;
    item.document = document;
    item.cell = cell;
    item.priority = 0x02000000;
    item.thumbnail = false;
    items.push_back(item);
  }
  // Clears the cell directly, so closing leaves no entry in the log.
  void WindowWillClose() override { cell = kPreviewNoCell; }

  std::string label;
  uint32_t cell = kPreviewNoCell;
  CSKDoc* document = nullptr;
  bool frame = false;
  int changed = 0;
  int32_t limitH = 0, limitV = 0;
  std::pair<int32_t, int32_t> scrolled{0, 0};
  std::string name;
  bool visible = true;
  // Set after construction, since the model needs both panes before it can exist. Until then
  // SetFocus leaves the model alone.
  PreviewContainerModel* model = nullptr;
  std::vector<std::string>* log = nullptr;
  bool focused = false;
};

// Reports the focus back to the model as its new selection. The model itself sets the focus during
// a mode change, so SetSelectedPreview is entered while SetPreviewMode is still running.
void FakePane::SetFocus() {
  focused = true;
  if (model) model->SetSelectedPreview(*this, cell, false);
}

class FakeContainerHost : public PreviewContainerHost {
 public:
  void LayoutPane(PreviewPane& pane, double x, double y, double w, double h, bool visible) override {
    // The cast holds because the tests hand the model nothing but FakePane objects. Each layout
    // replaces the pane's earlier frame, so the map shows the latest one.
    frames[static_cast<FakePane&>(pane).label] = {x, y, w, h};
    static_cast<FakePane&>(pane).visible = visible;
  }
  void GetBounds(double* x, double* y, double* w, double* h) override { *x = 0, *y = 0, *w = 800, *h = 600; }
  std::string WindowTitle() override { return title; }
  void SetWindowTitle(const std::string& t) override {
    title = t;
    // Counts the calls even when the text is the same, which is how MirrorAndTitle notices a
    // needless update.
    ++titleSets;
  }
  void PostPreviewCellSelected(uint32_t cell) override { posted.push_back(cell); }
  std::string title;
  int titleSets = 0;
  std::vector<uint32_t> posted;
  std::map<std::string, std::vector<double>> frames;
};

// The model refers to the panes and the host, so it is declared after them and destroyed before
// them.
struct Panes {
  SheetGrid sheet;
  std::vector<std::string> log;
  FakePane a{"A"}, b{"B"};
  FakeContainerHost host;
  PreviewContainerModel model{a, b, host};
  Panes() {
    a.model = b.model = &model;
    a.log = b.log = &log;
    model.SetDocumentAndContactSheet(nullptr, sheet.Ref());
  }
  // Sets the cells behind the model's back: nothing is logged and the selection does not move.
  // Tests use it to prepare a state.
  void Show(uint32_t ca, uint32_t cb) {
    a.cell = ca;
    b.cell = cb;
  }
};

TEST(PreviewContainer, LayoutTable) {
  struct Case {
    uint32_t mode;
    std::vector<double> a, b;
    std::string nameA, nameB;
    bool bVisible;
  };
  // The y axis points up: A, named Bottom, starts at y 0, and B, named Top, at 300.
  const Case cases[] = {
      {0, {0, 0, 800, 600}, {0, 0, 800, 600}, "A:OneUpView", "B:Unused", false},
      {1, {0, 0, 800, 300}, {0, 300, 800, 300}, "A:TwoUpHorizontal:Bottom", "B:TwoUpHorizontal:Top", true},
      {2, {0, 0, 400, 600}, {400, 0, 400, 600}, "A:TwoUpVertical:Left", "B:TwoUpVertical:Right", true},
  };
  for (const Case& c : cases) {
    Panes p;
    // Goes to a different mode first, because setting the mode that is already on would lay out
    // the panes and skip the full change.
    p.model.SetPreviewMode(c.mode == 0 ? 2 : 0);
    p.model.SetPreviewMode(c.mode);
    EXPECT_EQ(p.host.frames["A"], c.a) << c.mode;
    EXPECT_EQ(p.host.frames["B"], c.b) << c.mode;
    EXPECT_EQ(p.a.name, c.nameA);
    EXPECT_EQ(p.b.name, c.nameB);
    EXPECT_EQ(p.b.visible, c.bVisible);
  }
}

TEST(PreviewContainer, ModeTable) {
  struct Case {
    const char* what;
    uint32_t a, b, selected;  // before: A's and B's cells, selected 1 or 2, in mode 2
    std::vector<uint32_t> modes;
    uint32_t wantA, wantB, wantSelected;
  };
  const uint32_t none = kPreviewNoCell;
  const Case cases[] = {
      {"B selected: one photo shows B's, back brings both with B selected", 5, 7, 2, {0}, 7, none, 1},
      {"and back", 5, 7, 2, {0, 2}, 5, 7, 2},
      {"A selected: one photo keeps A's, back keeps both with A selected", 5, 7, 1, {0, 2}, 5, 7, 1},
      {"the remembered pair comes back even with A empty", none, 7, 2, {0, 1}, none, 7, 2},
      {"A showing and B empty selects B", 5, none, 1, {0, 2}, 5, none, 2},
  };
  for (const Case& c : cases) {
    Panes p;
    p.model.SetPreviewMode(2);
    p.Show(c.a, c.b);
    p.model.SetSelectedPreview(c.selected == 1 ? static_cast<PreviewPane&>(p.a) : p.b, 0, false);
    // Traced for 5 and 7 with B selected: mode 0 moves 7 into A and empties B, and mode 2 then
    // restores 5 and 7 with B selected. The pair must be remembered on leaving mode 2, as A's 5 is
    // no longer shown anywhere.
    for (uint32_t m : c.modes) p.model.SetPreviewMode(m);
    EXPECT_EQ(p.a.cell, c.wantA) << c.what;
    EXPECT_EQ(p.b.cell, c.wantB) << c.what;
    // With one photo the selection is not compared, so wantSelected has no effect in the first
    // row.
    if (p.model.PreviewMode() != 0) {
      EXPECT_EQ(p.model.LastSelected(), c.wantSelected) << c.what;
    }
  }
  // Entering a two-photo mode from one photo with A empty: A is selected and focused.
  Panes p;
  p.model.SetPreviewMode(0);
  p.model.SetPreviewMode(1);
  EXPECT_EQ(p.model.LastSelected(), 1u);
  EXPECT_TRUE(p.a.focused);
}

TEST(PreviewContainer, SameModeOnlyLaysOutAndReopeningRunsTheFullChange) {
  Panes p;
  p.model.SetPreviewMode(2);
  p.Show(5, 7);
  p.model.SetSelectedPreview(p.b, 7, false);
  p.log.clear();
  p.model.SetPreviewMode(2);
  // An empty log means that neither pane was given a cell again, so setting the same mode does not
  // reload the photos.
  EXPECT_TRUE(p.log.empty());
  EXPECT_EQ(p.model.LastSelected(), 2u);

  p.model.WindowWillClose();
  // Closing puts the mode at 1000, which differs from 0, 1 and 2. Whatever mode comes next is
  // therefore a real change, even the one used before closing.
  EXPECT_EQ(p.model.PreviewMode(), 1000u);
  EXPECT_EQ(p.model.LastSelected(), 1u);
  EXPECT_FALSE(p.model.MoveRemembered());
  // Cleared so that the check below can pass only through the focus set on reopening.
  p.a.focused = false;
  p.model.SetPreviewMode(0);
  EXPECT_TRUE(p.a.focused);
}

TEST(PreviewContainer, MirrorAndTitle) {
  Panes p;
  p.model.SetPreviewMode(0);
  p.Show(5, kPreviewNoCell);
  p.model.MirrorSelectedPreviewIntoSecondaryPreview();
  // With one photo the mirror must leave the hidden pane empty.
  EXPECT_EQ(p.b.cell, kPreviewNoCell);
  p.model.UpdateStatusMessage();
  // Just A's message is used in this mode; B's "[none selected]" must not get into the title.
  EXPECT_EQ(p.host.title, "Preview for P5");
  p.model.SetPreviewMode(2);
  p.model.SetSelectedPreview(p.a, 5, false);
  p.model.MirrorSelectedPreviewIntoSecondaryPreview();
  EXPECT_EQ(p.b.cell, 5u);
  p.b.cell = 9;
  p.model.UpdateStatusMessage();
  EXPECT_EQ(p.host.title, "Preview for P5 and P9");
  const int sets = p.host.titleSets;
  p.model.UpdateStatusMessage();
  EXPECT_EQ(p.host.titleSets, sets);  // set only when it differs
}

TEST(PreviewContainer, ScrollingInStepCutsAtTheSmallerCorrection) {
  struct Case {
    int32_t limitPrimary, limitSecondary, dx, want;
  };
  const Case cases[] = {
      {0, 0, 30, 30},    // neither at a limit
      {10, 0, 30, 30},   // only one would clip: no cut
      {10, 20, 30, 20},  // both: the smaller correction (-10 from the secondary) wins
      {20, 10, 30, 20},
      {10, 10, 30, 10},  // equal: the secondary's
  };
  for (const Case& c : cases) {
    Panes p;
    p.model.SetPreviewMode(2);
    p.model.SetSelectedPreview(p.a, 0, false);
    // A is the selected pane and so the primary one. For limits 10 and 20 with delta 30 the
    // corrections are -20 and -10; the smaller one gives 30 - 10 = 20, and both panes scroll by 20
    // to stay in step.
    p.a.limitH = c.limitPrimary;
    p.b.limitH = c.limitSecondary;
    const int32_t delta[2] = {c.dx, 0};
    p.model.SynchScrollByDelta(delta);
    EXPECT_EQ(p.a.scrolled.first, c.want) << c.limitPrimary << " " << c.limitSecondary;
    EXPECT_EQ(p.b.scrolled.first, c.want);
  }
  Panes one;
  one.model.SetPreviewMode(0);
  const int32_t delta[2] = {5, 5};
  one.model.SynchScrollByDelta(delta);
  // With one photo there is no second pane to keep in step, so the call scrolls nothing, not even
  // A.
  EXPECT_EQ(one.a.scrolled.first, 0);
}

// ---- The window bound to contact sheets ----

class FakeWindowHost : public PreviewWindowHost {
 public:
  // Just counts and does not call the model back, so the state checked after a close is the
  // model's own work.
  void CloseWindow() override { ++closed; }
  void PreviewIsClosing(ContactSheetViewRef sheet) override { told.push_back(sheet); }
  int closed = 0;
  std::vector<ContactSheetViewRef> told;
};

struct Window {
  SheetGrid sheetA{4}, sheetB{4};
  CSKDoc &docA = sheetA.document, &docB = sheetB.document;
  std::vector<std::string> log;
  FakePane a{"A"}, b{"B"};
  FakeContainerHost containerHost;
  FakeWindowHost host;
  std::unique_ptr<PreviewWindowModel> model;
  Window() {
    model = std::make_unique<PreviewWindowModel>(host, a, b, containerHost);
    // The panes learn of the model after it is built, so building it must not give them a cell:
    // their log pointers are still null then.
    a.model = b.model = &model->Container();
    a.log = b.log = &log;
  }
  // Drops the model first, while the sheets, panes and hosts it is bound to still exist.
  ~Window() { model.reset(); }
  // Asks the document what its viewers need. A document that the window has left reports 0, which
  // makes this a test of whether the window is still registered.
  size_t Needed(CSKDoc& doc) {
    std::vector<DocumentItem> items;
    doc.QueryNeededDocumentItems(items);
    return items.size();
  }
};

TEST(PreviewWindow, RebindingLeavesTheFirstSheetAndClearsThePreviewsFirst) {
  Window w;
  w.model->SetContactSheet(w.sheetA.Ref(), &w.docA, 2);
  EXPECT_EQ(w.a.cell, 2u);
  EXPECT_EQ(w.Needed(w.docA), 5u);  // the photo and its four filmstrip neighbours
  // Forgets the first binding, so that the entries checked below come from the change of sheet
  // alone.
  w.log.clear();
  w.model->SetContactSheet(w.sheetB.Ref(), &w.docB, 3);
  EXPECT_EQ(w.Needed(w.docA), 0u);  // no longer A's viewer
  EXPECT_EQ(w.Needed(w.docB), 5u);
  // Stops the test here if entries are missing, since the next lines index into the log. Both
  // panes must be emptied before the new cell arrives, so that no cell number of the old sheet is
  // used with the new document.
  ASSERT_GE(w.log.size(), 3u);
  EXPECT_EQ(w.log[0], "A=none");
  EXPECT_EQ(w.log[1], "B=none");
  EXPECT_EQ(w.log[2], "A=3");
  // The old sheet's signals no longer reach the window.
  w.sheetA.SingleSelection(1);
  EXPECT_EQ(w.a.cell, 3u);
  w.sheetB.SingleSelection(1);
  EXPECT_EQ(w.a.cell, 1u);
  w.sheetA.WillClose();
  EXPECT_EQ(w.host.closed, 0);
}

TEST(PreviewWindow, TabRule) {
  struct Case {
    std::vector<unsigned long> selected;
    uint32_t cell;
    int tab;
  };
  // Tab 0 needs several selected cells with the shown one among them: 1 and 2 selected with 2
  // shown. A single selection, a selection without the shown cell, and an empty one all give tab
  // 1.
  const Case cases[] = {{{1, 2}, 2, 0}, {{2}, 2, 1}, {{0, 1}, 2, 1}, {{}, 2, 1}};
  for (const Case& c : cases) {
    Window w;
    w.sheetA.SelectInOrder(c.selected);
    w.model->SetContactSheet(w.sheetA.Ref(), &w.docA, c.cell);
    EXPECT_EQ(w.model->SelectedTab(), c.tab) << c.selected.size();
    EXPECT_EQ(w.a.cell, c.cell);
  }
}

TEST(PreviewWindow, CellChangesRedrawAndSheetCloseClosesTheWindow) {
  Window w;
  w.model->SetContactSheet(w.sheetA.Ref(), &w.docA, 1);
  // A change redraws the pane whichever cell it names: two values that are no cell of this sheet,
  // and cell 2 while 1 is shown, add up to three redraws.
  w.sheetA.CellDidChange(0xFFFFFFFFul);
  w.sheetA.CellDidChange(ULONG_MAX);
  w.sheetA.CellDidChange(2);
  EXPECT_EQ(w.a.changed, 3);
  w.sheetA.DidSort();
  w.sheetA.SelectionDidChange();
  // Keyboard navigation in the sheet: the preview follows; none is ignored.
  w.sheetA.SingleSelection(3);
  EXPECT_EQ(w.a.cell, 3u);
  w.sheetA.SingleSelection(ULONG_MAX);
  EXPECT_EQ(w.a.cell, 3u);

  w.sheetA.WillClose();
  EXPECT_EQ(w.host.closed, 1);
  EXPECT_TRUE(w.host.told.empty());  // the closing sheet is not called back
  EXPECT_EQ(w.Needed(w.docA), 0u);
  // The last cell outlives the close, although the pane itself has been emptied.
  EXPECT_EQ(w.model->LastPreviewedCell(), 3u);
  EXPECT_EQ(w.model->Container().PreviewMode(), 1000u);
  // After the close the sheet's signals must no longer reach the window, or this would fill the
  // pane again.
  w.sheetA.SingleSelection(1);
  EXPECT_EQ(w.a.cell, kPreviewNoCell);

  // Closed by the user, the window tells its sheet.
  w.model->SetContactSheet(w.sheetB.Ref(), &w.docB, 0);
  // The same model can be bound again after a close. This time the close starts from the window,
  // so the sheet has to be told exactly once.
  w.model->PerformClose();
  ASSERT_EQ(w.host.told.size(), 1u);
  EXPECT_EQ(w.host.told[0], w.sheetB.Ref());
}

// One object serves the accessor, which reads the cell, and the viewer, which changes it, so both
// sides can be checked through the same field.
class CellView : public PreviewCellView {
 public:
  uint32_t PreviewItem() const override { return cell; }
  void MakeDocumentCellVisible(uint32_t c) override { cell = c; }
  uint32_t cell = kPreviewNoCell;
};

TEST(PreviewDocumentAccessor, SelectionIsTheShownPhotoOnly) {
  CellView view;
  CSKDoc doc(SettingsStore::Current());
  PreviewDocumentAccessor accessor(&view);
  accessor.SetDocument(&doc);
  // Filled beforehand to show that GetSelectedCells replaces the contents: with no photo shown the
  // result is empty, not 7 and 8.
  std::vector<unsigned long> cells{7, 8};
  accessor.GetSelectedCells(&cells);
  EXPECT_TRUE(cells.empty());
  view.cell = 4;
  accessor.GetSelectedCells(&cells);
  EXPECT_EQ(cells, std::vector<unsigned long>{4});
  EXPECT_EQ(accessor.GetDocument(), &doc);
  PreviewItemViewer viewer(&view);
  viewer.MakeItemVisible(2);
  EXPECT_EQ(view.cell, 2u);
  // ULONG_MAX means no cell and must be ignored, leaving the shown photo at 2.
  viewer.MakeItemVisible(ULONG_MAX);
  EXPECT_EQ(view.cell, 2u);
  EXPECT_FALSE(viewer.PerformWrap());
}

}  // namespace
