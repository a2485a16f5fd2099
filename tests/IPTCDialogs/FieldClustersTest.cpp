// Field clusters over plain stand-in controls: the layout's order, the stacking of
// the columns with row heights and the depth of controls below a field, hidden and
// disabled clusters, the field box height and the Tab chain.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IPTCDialogs/IPTCFieldClusters.h"

namespace {

// Keeps the outcome of the last call in its fields, where a test reads it. Moving and resizing
// both mark the control as shown.
struct FakeControl : IPTCClusterControl {
  FakeControl(std::string n, IPTCClusterRect r, bool textView = false, bool editable = false)
      : name(std::move(n)), rect(r), textView(textView), editable(editable) {}
  IPTCClusterRect GetWindowRect() const override { return rect; }
  // Keeps the size: the new rect is built from the old one before the assignment, so {12, 0, 112,
  // 16} moved to (12, 16) becomes {12, 16, 112, 32}.
  void MoveAndShow(int32_t x, int32_t y) override {
    rect = {x, y, x + rect.Width(), y + rect.Height()};
    shown = true;
  }
  void ResizeAndShow(int32_t w, int32_t h) override {
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    shown = true;
  }
  void Show(bool s) override { shown = s; }
  void Enable(bool e) override { enabled = e; }
  void SetText(const std::string& t) override { text = t; }
  bool IsTextView() const override { return textView; }
  bool IsEditableTextField() const override { return editable; }
  bool SetFieldsBoxHeight(int32_t h) override {
    boxHeight = h;
    return true;
  }
  std::string name;
  IPTCClusterRect rect;
  bool textView, editable;
  bool shown = true, enabled = true;
  std::string text;
  int32_t boxHeight = -1;
};

// A label at (x, y) 100 × 16 and a 300 × 22 text view 20 points below it, plus
// optional extras (offset from the label, kind).
struct Dialog {
  // Clusters hold raw pointers to these controls. A deque leaves its elements in place when one is
  // added at the end; a vector would move them as it grows.
  std::deque<FakeControl> controls;
  std::vector<CIPTCFieldCluster> clusters;
  FakeControl& Make(const std::string& name, IPTCClusterRect r, bool textView = false, bool editable = false) {
    controls.emplace_back(name, r, textView, editable);
    return controls.back();
  }
  // The returned reference points into a vector and is good only until the next Field call. With
  // textView false the field takes no text, which is how the tests build a heading.
  CIPTCFieldCluster& Field(const std::string& key, int32_t y, bool textView = true) {
    FakeControl& label = Make(key + ".label", {12, y, 112, y + 16});
    FakeControl& field = Make(key, {12, y + 20, 312, y + 42}, textView);
    CIPTCFieldCluster cluster;
    cluster.SetControls(key, &label, &field, &label);
    cluster.AddControl(&label, 0);
    cluster.AddControl(&field, 0);
    clusters.push_back(cluster);
    return clusters.back();
  }
  FakeControl& Get(const std::string& name) {
    for (FakeControl& c : controls)
      if (c.name == name) return c;
    throw std::runtime_error(name);
  }
};

// Mind the argument order: visible comes before enabled here, while the constructor takes enabled
// before visible and the label second. Entry("A", 0, 0, true, false) is visible but disabled.
CIPTCFieldInfo Entry(const std::string& id, int rows = 0, int column = 0, bool visible = true, bool enabled = true,
                     const std::string& label = "") {
  return CIPTCFieldInfo(id, label, rows, column, enabled, visible);
}

std::vector<std::string> Keys(const std::vector<CIPTCFieldCluster>& clusters) {
  std::vector<std::string> keys;
  for (const CIPTCFieldCluster& c : clusters) keys.push_back(c.key);
  return keys;
}

// Each case starts from clusters A, B, C. Named ones come first in layout order, then the rest in
// their former order: a layout of B alone gives B, A, C.
TEST(FieldClusters, LayoutOrdersAndUnnamedClustersComeLastShownAndEnabled) {
  struct Case {
    const char* what;
    IPTCFieldLayout layout;
    std::vector<std::string> order;
  } cases[] = {
      {"empty layout keeps the built-in order", {}, {"A", "B", "C"}},
      {"reordered", {Entry("C"), Entry("A"), Entry("B")}, {"C", "A", "B"}},
      {"unnamed last", {Entry("B")}, {"B", "A", "C"}},
      {"unknown identifiers add nothing", {Entry("Nope"), Entry("C")}, {"C", "A", "B"}},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.Field("A", 0);
    d.Field("B", 100);
    d.Field("C", 200);
    ApplyLayoutToFieldClusters(d.clusters, c.layout);
    EXPECT_EQ(Keys(d.clusters), c.order) << c.what;
    for (const CIPTCFieldCluster& cluster : d.clusters) {
      bool named = false;
      for (const CIPTCFieldInfo& e : c.layout) named = named || e.identifier == cluster.key;
      if (named) continue;
      // A cluster the layout doesn't name carries a neutral entry. The key view test below finds
      // such clusters by the empty identifier.
      EXPECT_EQ(cluster.info, CIPTCFieldInfo("", "", 0, 0, true, true)) << c.what << " " << cluster.key;
    }
  }
  // Clusters sharing a key follow their entry together.
  Dialog d;
  d.Field("A", 0);
  d.Field("B", 100);
  d.Field("A", 200);
  ApplyLayoutToFieldClusters(d.clusters, {Entry("A", 3)});
  EXPECT_EQ(Keys(d.clusters), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(d.clusters[1].info.numRows, 3);
}

// A field of designed height takes 20 + 22 + 6 = 48 from one label to the next. With a row count
// it is rows × 18 + 4 high, so 3 rows give 58 and a step of 84. A kind-1 control that ends below
// the field adds its overhang: 84 + 10 = 94.
TEST(FieldClusters, StacksFieldsByRowsDepthHiddenAndDisabled) {
  // Field F sits 20 below its label A; its designed height is 22.
  struct Case {
    const char* what;
    IPTCFieldLayout layout;
    bool withDepth;  // a kind-1 note 10 below the field's bottom in cluster A
    std::map<std::string, int32_t> labelTops;  // where each visible label lands
    // First label top 16, plus the tallest column, plus 12. With A and C in column 0 and B in
    // column 1 that is 16 + 96 + 12 = 124; the shorter column's 48 doesn't count.
    int32_t boxHeight;
  } cases[] = {
      {"designed heights", {Entry("A"), Entry("B"), Entry("C")}, false, {{"A", 16}, {"B", 16 + 48}, {"C", 16 + 96}},
       16 + 144 + 12},
      {"rows 3: 58 high, next starts 20 + 58 + 6 lower", {Entry("A", 3), Entry("B"), Entry("C", 0, 0, false)}, false,
       {{"A", 16}, {"B", 16 + 84}}, 16 + 84 + 48 + 12},
      {"rows 3 and a kind-1 control reaching 10 below", {Entry("A", 3), Entry("B"), Entry("C", 0, 0, false)}, true,
       {{"A", 16}, {"B", 16 + 94}}, 16 + 94 + 48 + 12},
      {"a hidden cluster takes no room", {Entry("A", 0, 0, false), Entry("B"), Entry("C")}, false,
       {{"B", 16}, {"C", 64}}, 16 + 96 + 12},
      {"a disabled cluster keeps its room", {Entry("A", 0, 0, true, false), Entry("B"), Entry("C", 0, 0, false)}, false,
       {{"A", 16}, {"B", 64}}, 16 + 96 + 12},
      {"two columns advance separately", {Entry("A"), Entry("B", 0, 1), Entry("C")}, false,
       {{"A", 16}, {"B", 16}, {"C", 64}}, 16 + 96 + 12},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.Field("A", 0);
    // Must come before B is added, while clusters.back() is still A. The note ends at 52 and the
    // field at 42, which gives the depth of 10.
    if (c.withDepth) d.clusters.back().AddControl(&d.Make("A.note", {12, 44, 200, 52}), 1);
    d.Field("B", 300);
    d.Field("C", 600);
    ApplyLayoutToFieldClusters(d.clusters, c.layout);
    IPTCClusterControl* focus = LayOutFieldClusters(d.clusters, {12, 16}, {482, 16});
    // The map is sorted by key, so its first key is the topmost visible cluster of column 0 in
    // these cases. The field gets the focus, not the label, even where A is disabled.
    EXPECT_EQ(focus, &d.Get(c.labelTops.begin()->first)) << c.what;
    for (const auto& [key, top] : c.labelTops) {
      FakeControl& label = d.Get(key + ".label");
      EXPECT_EQ(label.rect.top, top) << c.what << " " << key;
      // B is the second entry in each layout of the table, so layout[1] gives its column; && binds
      // tighter than ?:, so the other labels are expected at 12.
      EXPECT_EQ(label.rect.left, key == "B" && c.layout[1].column == 1 ? 482 : 12) << c.what << " " << key;
      EXPECT_TRUE(label.shown) << c.what << " " << key;
      EXPECT_EQ(d.Get(key).rect.top, top + 20) << c.what << " " << key;
    }
    // Read from A because it leads each layout of the table; it receives the height even where it
    // is hidden.
    EXPECT_EQ(d.Get("A").boxHeight, c.boxHeight) << c.what;
    for (const CIPTCFieldInfo& e : c.layout) {
      EXPECT_EQ(d.Get(e.identifier).shown, e.visible) << c.what << " " << e.identifier;
      EXPECT_EQ(d.Get(e.identifier).enabled, e.enabled) << c.what << " " << e.identifier;
      EXPECT_EQ(d.Get(e.identifier + ".label").enabled, e.enabled) << c.what << " " << e.identifier;
    }
    if (c.layout[0].numRows == 3) {
      EXPECT_EQ(d.Get("A").rect.Height(), 58) << c.what;
    }
    if (c.withDepth) {
      // The note lay 44 below the label's top and moves down by the growth of the field, 58 - 22 =
      // 36, so it lands at 96.
      EXPECT_EQ(d.Get("A.note").rect.top, 16 + 44 + 36) << c.what;
    }
  }
}

// 51 rows give 922 and 400 give 7204. The largest int times 18 doesn't fit 32 bits, so the
// expected height there is the ceiling of 30000, and the next label follows at 16 + 20 + 30000 + 6
// = 30042.
TEST(FieldClusters, ManyRowsAreLaidOutAsAskedUpToTheTallestAWindowTakes) {
  struct Case {
    int rows;
    int32_t height;
  } cases[] = {{51, 51 * 18 + 4}, {400, 400 * 18 + 4}, {2147483647, 30000}};
  for (const Case& c : cases) {
    Dialog d;
    d.Field("A", 0);
    d.Field("B", 300);
    ApplyLayoutToFieldClusters(d.clusters, {Entry("A", c.rows), Entry("B")});
    LayOutFieldClusters(d.clusters, {12, 16}, {482, 16});
    EXPECT_EQ(d.Get("A").rect.Height(), c.height) << c.rows;
    EXPECT_EQ(d.Get("B.label").rect.top, 16 + 20 + c.height + 6) << c.rows;
  }
}

TEST(FieldClusters, LabelsAndHeadingsFollowTheLayout) {
  Dialog d;
  d.Field("Group Label 1", 0, false);
  d.Field("Headline", 100);
  ApplyLayoutToFieldClusters(d.clusters, {Entry("Group Label 1", 0, 0, false), Entry("Headline", 0, 0, true, true, "Title:")});
  IPTCClusterControl* focus = LayOutFieldClusters(d.clusters, {12, 16}, {12, 16});
  // The hidden heading neither takes room nor counts for the focus, so Headline moves up to 16 and
  // its field is returned.
  EXPECT_EQ(focus, &d.Get("Headline"));
  EXPECT_FALSE(d.Get("Group Label 1.label").shown);
  EXPECT_EQ(d.Get("Headline.label").rect.top, 16);
  EXPECT_EQ(d.Get("Headline.label").text, "Title:");
  EXPECT_EQ(d.Get("Group Label 1.label").text, "");
}

TEST(FieldClusters, EverythingHiddenGivesABoxOf28AndNoFocus) {
  Dialog d;
  d.Field("A", 0);
  d.Field("B", 100);
  ApplyLayoutToFieldClusters(d.clusters, {Entry("A", 0, 0, false), Entry("B", 0, 1, false)});
  EXPECT_EQ(LayOutFieldClusters(d.clusters, {12, 16}, {482, 16}), nullptr);
  // No column has any height, which leaves 16 + 0 + 12 = 28. The height is passed on although
  // nothing is visible.
  EXPECT_EQ(d.Get("A").boxHeight, 28);
  EXPECT_FALSE(d.Get("A").shown);
  EXPECT_FALSE(d.Get("B.label").shown);
  EXPECT_EQ(LayOutFieldClusters({}, {12, 16}, {482, 16}), nullptr);
}

// Writes each call down with the responder first: "A>B" means B comes after A, "A<C" means C comes
// before A. The tests compare the order of the calls as well.
struct RecordingLinker : IPTCKeyViewLinker {
  std::vector<std::string> links;
  static const std::string& Name(IPTCClusterControl* c) { return static_cast<FakeControl*>(c)->name; }
  void SetupNextResponder(IPTCClusterControl* next, IPTCClusterControl* responder) override {
    links.push_back(Name(responder) + ">" + Name(next));
  }
  void SetupPreviousResponder(IPTCClusterControl* previous, IPTCClusterControl* responder) override {
    links.push_back(Name(responder) + "<" + Name(previous));
  }
  void SkinWindow() override { links.push_back("skin"); }
};

// The loop is closed first, between the first and the last text entry. Then each neighbouring pair
// is linked both ways, so A, B, C give 2 + 2 × 2 links, with "skin" once at the end. A leading
// heading only points forward: "H>A" appears without "A<H", and A keeps C as its previous.
TEST(FieldClusters, KeyViewLoopLinksTheVisibleTextEntriesInLayoutOrder) {
  struct Case {
    const char* what;
    IPTCFieldLayout layout;
    std::vector<std::string> links;
  } cases[] = {
      {"three fields, loop closed", {Entry("A"), Entry("B"), Entry("C")},
       {"A<C", "C>A", "B<A", "A>B", "C<B", "B>C", "skin"}},
      {"hidden fields are skipped", {Entry("A"), Entry("B", 0, 0, false), Entry("C")},
       {"A<C", "C>A", "C<A", "A>C", "skin"}},
      {"a heading first: its label starts the walk", {Entry("H"), Entry("A"), Entry("C")},
       {"A<C", "C>A", "H>A", "C<A", "A>C", "skin"}},
      {"an editable field and a second entry of a cluster", {Entry("A"), Entry("E"), Entry("C")},
       {"A<C", "C>A", "E<A", "A>E", "E.min<E", "E>E.min", "C<E.min", "E.min>C", "skin"}},
      {"nothing visible: no links", {Entry("A", 0, 0, false), Entry("B", 0, 0, false), Entry("C", 0, 0, false)},
       {"skin"}},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.Field("H", -100, false);
    d.Field("A", 0);
    d.Field("B", 100);
    d.Field("C", 200);
    CIPTCFieldCluster& e = d.Field("E", 300, false);
    FakeControl& field = d.Get("E");
    field.editable = true;
    e.AddControl(&d.Make("E.min", {320, 320, 400, 342}, false, true), 0);
    e.AddControl(&d.Make("E.button", {420, 320, 440, 342}), 0);
    // Has to run before visibility is changed below, since it gives the unnamed clusters a fresh
    // visible entry.
    ApplyLayoutToFieldClusters(d.clusters, c.layout);
    // Clusters the layout leaves out come last, visible: hide them for this table.
    for (CIPTCFieldCluster& cluster : d.clusters)
      if (cluster.info.identifier.empty()) cluster.info.visible = false;
    RecordingLinker linker;
    SetupFieldClusterKeyViewLoop(&linker, d.clusters);
    EXPECT_EQ(linker.links, c.links) << c.what;
  }
  Dialog d;
  d.Field("A", 0);
  // A null linker must be tolerated; coming back without a crash is the whole check.
  SetupFieldClusterKeyViewLoop(nullptr, d.clusters);
}

TEST(FieldClusters, TextEntryControls) {
  FakeControl view("v", {}, true), field("f", {}, false, true), label("l", {});
  EXPECT_TRUE(IsTextEntryControl(&view));
  EXPECT_TRUE(IsTextEntryControl(&field));
  EXPECT_FALSE(IsTextEntryControl(&label));
  EXPECT_FALSE(IsTextEntryControl(nullptr));
}

}  // namespace
