/*
 * Keeps a column of GTK controls in step with one photo, the crop and zoom settings and two
 * previews. A user's click runs a handler from Build, which changes m_zoom, m_states, the
 * document's crop or the previews' tool, and then has the widgets redrawn from that state. In the
 * other direction, SetPreviewItem and AdjustControls read the document and write to the widgets
 * with m_updating set, so that the crop, zoom and clipping handlers ignore those writes.
 * SetDocumentAndCell starts a session by observing the document and loading the panel states;
 * WindowWillClose ends it by storing them and forgetting the document.
 */
#include "Source_GTK/Preview/PreviewSidePanels.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>

#include <cmath>
#include <cstdio>

#include "Browser/ContactSheetViewBridges.h"
#include "Document/CSKDoc.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/XMLDocument.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Preview/PreviewContainerModel.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "Source_GTK/Preview/CropSettingsDialog.h"
#include "Variables/InfoText.h"

namespace {

// A theme colour as CSS, the table's own value when no theme is registered.
std::string CssColour(const char* key, double grey) {
  // The grey value is opaque and stays when ColorFor returns null. Channels run from 0 to 1 and
  // are rounded to the nearest of 0 to 255: 0.15 gives 0.15 * 255 + 0.5 = 38.75, cut to 38.
  SKColor c{grey, grey, grey, 1};
  if (const SKColor* themed = SKTheme::ColorFor(key)) c = *themed;
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", int(c.red * 255 + 0.5), int(c.green * 255 + 0.5),
                int(c.blue * 255 + 0.5), c.alpha);
  return text;
}

// The information text is light on dark in a dark frame, whatever the theme.
void StyleInfoTextDark(Gtk::TextView& text, Gtk::ScrolledWindow& frame) {
  // The selectors find their widgets by the names InfoText and InfoFrame, which Build sets; a
  // renamed widget would lose these colours.
  const std::string css =
      "textview#InfoText text { background-color: " + CssColour("TextViewBackgroundDarkUI", 0.15) +
      "; color: " + CssColour("TextViewTextDarkUI", 0.9) + "; caret-color: " + CssColour("InsertionPointDarkUI", 1.0) +
      "; }\n"
      "textview#InfoText text selection { background-color: " + CssColour("SelectedTextViewBackgroundDarkUI", 0.35) +
      "; color: " + CssColour("SelectedTextViewTextDarkUI", 0.9) + "; }\n"
      "scrolledwindow#InfoFrame { border: 1px solid " + CssColour("TextViewFrameGradientEndDarkUI", 0.574) +
      "; border-top-color: " + CssColour("TextViewFrameUpperShadowDarkUI", 0.18) + "; border-radius: 3px; }\n";
  auto provider = Gtk::CssProvider::create();
  // If the CSS does not parse, the provider is dropped and both widgets keep the theme's look.
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error&) {
    return;
  }
  // A provider added to a widget's style context does not reach other widgets, so the text and its
  // frame each need it.
  text.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  frame.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A control's text ends in "…" while the column is too narrow for it.
void Shortens(Gtk::Bin& control) {
  // The button's label child is made by set_label, so this has to come after it; with no label
  // child the call does nothing.
  if (auto* label = dynamic_cast<Gtk::Label*>(control.get_child())) label->set_ellipsize(Pango::ELLIPSIZE_END);
}

// The panels' buttons are small ones, so a row of them fits the standard column.
void MakeSmall(Gtk::Button& button) {
  // One provider serves every small button. It is built at the first call, not at program start,
  // when GTK may not be initialised yet.
  static Glib::RefPtr<Gtk::CssProvider> small = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("button { padding: 2px 6px; }");
    return provider;
  }();
  button.get_style_context()->add_provider(small, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Stands for "no photo" in m_item and matches the value m_item starts with.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Build gives each menu button one of these ids, and LoadSnapshot uses them to tell which menu a
// snapshot was picked from.
constexpr int kInfoSnapshotID = 0, kCropSnapshotID = 1;

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// Build indexes the expanders by this order for the titles but by PreviewPanel for the contents,
// so the two orders must agree or a title would stand over another panel's controls.
const char* const kPanelTitles[kPreviewPanelCount] = {"Info", "Crop", "Zoom", "Histogram", "Highlights and Shadows"};

}  // namespace

// Both snapshot menus load only; the dialogs save into the same folders.
class CPreviewControlsView::SnapshotHandler : public SnapshotMenuHandler {
 public:
  explicit SnapshotHandler(CPreviewControlsView& view) : m_view(view) {}
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override {
    if (snapshotID == kCropSnapshotID) return m_view.LoadCropSettingsFromSnapshot(document);
    // A document that can't be applied, or an unknown id, ends here with nothing saved. Otherwise
    // the template now lies in the preferences, and refreshing the same photo expands its text
    // anew.
    if (snapshotID != kInfoSnapshotID || !InfoText::ApplySnapshotToPreferences(document)) return false;
    CPreferences::SavePreferences();
    m_view.RefreshPreviewItem();
    return true;
  }
  bool SaveSnapshot(XMLDocument&, int) override { return true; }
  bool CanSaveSnapshots() override { return false; }

 private:
  CPreviewControlsView& m_view;
};

// The snapshot handler has to exist before Build, which hands its raw pointer to both menu
// buttons. It is also declared before them in the class, so it is destroyed after them.
CPreviewControlsView::CPreviewControlsView(PreviewContainerModel& container, COneUpPreview& a, COneUpPreview& b)
    : m_container(container),
      m_a(a),
      m_b(b),
      m_snapshotHandler(std::make_unique<SnapshotHandler>(*this)),
      m_column(Gtk::ORIENTATION_VERTICAL, 4) {
  m_defaultCropSettings = m_cropSettings;
  Build();
}

CPreviewControlsView::~CPreviewControlsView() {
  // The observer's callback captures this, so it may not outlive the view. After WindowWillClose
  // the id is 0 and nothing is removed twice.
  if (m_observer) ContactSheetDocumentObservers::Remove(m_observer);
}

void CPreviewControlsView::Build() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_name("PreviewControls");
  get_style_context()->add_class("sk-panel");
  m_background.add(m_column);
  add(m_background);
  m_column.set_margin_start(4);
  m_column.set_margin_end(4);
  for (int i = 0; i < kPreviewPanelCount; ++i) {
    // The titles are embossed, as the window's other panel titles.
    auto* title = Gtk::manage(new CEmbossedTextField(kPanelTitles[i], 11));
    title->set_name(std::string("PanelTitle") + std::to_string(i));
    title->setShrinks(true);
    title->show();
    m_expanders[i].set_label_widget(*title);
    m_expanders[i].set_name(std::string("Panel") + std::to_string(i));
    // Done before the handler below is connected, so that opening the panels here does not write
    // to m_states.
    m_expanders[i].set_expanded(true);
    m_column.pack_start(m_expanders[i], Gtk::PACK_SHRINK);
    m_expanders[i].property_expanded().signal_changed().connect(
        [this, i] { m_states.expanded[i] = m_expanders[i].get_expanded(); });
  }

  // Info: the text, its snapshots and the height buttons.
  auto* info = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  m_infoText.set_editable(false);
  m_infoText.set_cursor_visible(false);
  m_infoText.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  m_infoText.set_name("InfoText");
  // The text wraps at the frame's width, whatever width it was laid out at before.
  m_infoScroller.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  m_infoScroller.add(m_infoText);
  m_infoScroller.set_name("InfoFrame");
  m_infoScroller.set_shadow_type(Gtk::SHADOW_NONE);
  StyleInfoTextDark(m_infoText, m_infoScroller);
  info->pack_start(m_infoScroller, Gtk::PACK_SHRINK);
  auto* infoButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
  m_infoSnapshotButton.set_tooltip_text("Info text snapshots");
  m_decreaseInfoButton.set_label("−");
  m_decreaseInfoButton.set_tooltip_text("Smaller");
  m_increaseInfoButton.set_label("+");
  m_increaseInfoButton.set_tooltip_text("Larger");
  infoButtons->pack_start(m_infoSnapshotButton, Gtk::PACK_SHRINK);
  // Widgets packed at the end fill from the right, so the plus button goes in first and the minus
  // button stands to its left.
  infoButtons->pack_end(m_increaseInfoButton, Gtk::PACK_SHRINK);
  infoButtons->pack_end(m_decreaseInfoButton, Gtk::PACK_SHRINK);
  for (Gtk::Button* b : {&m_infoSnapshotButton, &m_decreaseInfoButton, &m_increaseInfoButton}) MakeSmall(*b);
  info->pack_start(*infoButtons, Gtk::PACK_SHRINK);
  m_expanders[int(PreviewPanel::kInfo)].add(*info);
  m_decreaseInfoButton.signal_clicked().connect([this] { DecreaseInfoClicked(); });
  m_increaseInfoButton.signal_clicked().connect([this] { IncreaseInfoClicked(); });

  // Crop.
  auto* crop = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  // The four buttons stand in one row, and in more when the column is narrow.
  auto* cropRow = Gtk::manage(new Gtk::FlowBox());
  cropRow->set_selection_mode(Gtk::SELECTION_NONE);
  cropRow->set_column_spacing(2);
  cropRow->set_row_spacing(2);
  cropRow->set_max_children_per_line(4);
  cropRow->set_halign(Gtk::ALIGN_START);
  m_cropButton.set_label("Crop");
  m_cropCopyButton.set_label("Copy");
  m_cropPasteButton.set_label("Paste");
  m_cropRemoveButton.set_label("Remove");
  // The cast gives all pointers in the braced list one type, which the loop needs to deduce the
  // list; a ToggleButton pointer among Button pointers would not compile.
  for (Gtk::Button* b : {static_cast<Gtk::Button*>(&m_cropButton), &m_cropCopyButton, &m_cropPasteButton,
                         &m_cropRemoveButton}) {
    MakeSmall(*b);
    cropRow->insert(*b, -1);
    // The buttons take the clicks and the focus, not the places that hold them.
    b->get_parent()->set_can_focus(false);
  }
  crop->pack_start(*cropRow, Gtk::PACK_SHRINK);
  auto* settingsRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
  m_cropSettingsButton.set_label("Settings…");
  Shortens(m_cropSettingsButton);
  MakeSmall(m_cropSettingsButton);
  MakeSmall(m_cropSnapshotButton);
  m_cropSnapshotButton.set_tooltip_text("Crop settings snapshots");
  settingsRow->pack_start(m_cropSettingsButton, Gtk::PACK_SHRINK);
  settingsRow->pack_start(m_cropSnapshotButton, Gtk::PACK_SHRINK);
  crop->pack_start(*settingsRow, Gtk::PACK_SHRINK);
  m_cropSettingsText.set_xalign(0);
  m_cropSettingsText.set_use_markup(false);
  m_cropSettingsText.set_ellipsize(Pango::ELLIPSIZE_END);
  m_cropSettingsText.set_name("CropSettingsText");
  crop->pack_start(m_cropSettingsText, Gtk::PACK_SHRINK);
  m_expanders[int(PreviewPanel::kCrop)].add(*crop);
  // The signal also fires when code sets the button, hence the check. Methods that set it under
  // m_updating call CropButtonClicked themselves.
  m_cropButton.signal_toggled().connect([this] {
    if (!m_updating) CropButtonClicked();
  });
  m_cropCopyButton.signal_clicked().connect([this] { CopyCrop(); });
  m_cropPasteButton.signal_clicked().connect([this] { PasteCrop(); });
  // Remove goes through the crop tool of the selected preview, while Copy and Paste work on m_item
  // in the document.
  m_cropRemoveButton.signal_clicked().connect([this] { PrimaryView().CropTool().RemoveCrop(false); });
  m_cropSettingsButton.signal_clicked().connect([this] { CropSettingsButtonClicked(); });

  // Zoom: eleven steps.
  auto* zoom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  m_zoomCheckbox.set_label("Zoom");
  // The values run from 0 to kPreviewZoomSteps - 1, so eleven steps are 0 to 10. The page size of
  // 0 lets the slider reach the last one.
  m_zoomSlider.set_adjustment(Gtk::Adjustment::create(m_zoom.Step(), 0, kPreviewZoomSteps - 1, 1, 1, 0));
  m_zoomSlider.set_digits(0);
  m_zoomSlider.set_draw_value(false);
  m_zoomSlider.set_round_digits(0);
  for (int i = 0; i < kPreviewZoomSteps; ++i) m_zoomSlider.add_mark(i, Gtk::POS_BOTTOM, "");
  m_synchCheckbox.set_label("Synchronized scrolling");
  Shortens(m_zoomCheckbox);
  Shortens(m_synchCheckbox);
  zoom->pack_start(m_zoomCheckbox, Gtk::PACK_SHRINK);
  zoom->pack_start(m_zoomSlider, Gtk::PACK_SHRINK);
  zoom->pack_start(m_synchCheckbox, Gtk::PACK_SHRINK);
  m_expanders[int(PreviewPanel::kZoom)].add(*zoom);
  // These three handlers change m_zoom first and then call NotifyZoomChanged, which writes the
  // state back to the same widgets. Without the m_updating check those writes would come in again
  // as the user's input.
  m_zoomCheckbox.signal_toggled().connect([this] {
    if (m_updating) return;
    m_zoom.SetOn(m_zoomCheckbox.get_active());
    NotifyZoomChanged();
  });
  m_zoomSlider.signal_value_changed().connect([this] {
    if (m_updating) return;
    m_zoom.SetStep(int(std::lround(m_zoomSlider.get_value())));
    NotifyZoomChanged();
  });
  m_synchCheckbox.signal_toggled().connect([this] {
    if (m_updating) return;
    m_zoom.SetSynch(m_synchCheckbox.get_active());
    NotifyZoomChanged();
  });

  // Histogram.
  m_histogram.set_halign(Gtk::ALIGN_START);
  m_expanders[int(PreviewPanel::kHistogram)].add(m_histogram);

  // Highlights and Shadows.
  auto* clipping = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  static const char* const kModes[] = {"None", "Blown highlights", "Lost shadows"};
  Gtk::RadioButton::Group group = m_clippingRadios[0].get_group();
  for (int i = 0; i < 3; ++i) {
    m_clippingRadios[i].set_label(kModes[i]);
    Shortens(m_clippingRadios[i]);
    if (i) m_clippingRadios[i].set_group(group);
    clipping->pack_start(m_clippingRadios[i], Gtk::PACK_SHRINK);
    // A change of radio fires twice, for the button that goes off and the one that comes on, and
    // only the active one acts. From "None" to "Lost shadows", button 0 returns at once and button
    // 2 sets clipping to 2.
    m_clippingRadios[i].signal_toggled().connect([this, i] {
      if (m_updating || !m_clippingRadios[i].get_active()) return;
      m_states.clipping = i;
      HighlightsAndShadowsChanged();
    });
  }
  m_expanders[int(PreviewPanel::kHighlightsAndShadows)].add(*clipping);

  // The snapshot menus: the info text's template (id 0) and the crop settings (id 1).
  m_infoTextSnapshotMenuButton.Attach(SKNativeObject(&m_infoSnapshotButton));
  m_infoTextSnapshotMenuButton.SetSnapshotHandler(m_snapshotHandler.get(), nullptr, true);
  m_infoTextSnapshotMenuButton.SetSnapshotFolder("InfoVariableDialogSettings");
  m_infoTextSnapshotMenuButton.m_snapshotID = kInfoSnapshotID;
  m_cropSnapshotMenuButton.Attach(SKNativeObject(&m_cropSnapshotButton));
  m_cropSnapshotMenuButton.SetSnapshotHandler(m_snapshotHandler.get(), nullptr, true);
  m_cropSnapshotMenuButton.SetSnapshotFolder("PreviewCropSettings");
  m_cropSnapshotMenuButton.m_snapshotID = kCropSnapshotID;
  show_all();
  // No document is set yet, so this takes the branch without a photo and greys out the crop
  // controls and synchronized scrolling.
  AdjustControls();
}

// With horizontal scrolling off, the scrolled window would ask for at least its contents' minimum
// width. Only the minimum is zeroed; the natural width still tells the layout what the panels
// would like.
void CPreviewControlsView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_width_vfunc(minimum, natural);
  minimum = 0;
}

// GTK may ask for the width through this call instead, so it has to give the same zero minimum.
void CPreviewControlsView::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_width_for_height_vfunc(height, minimum, natural);
  minimum = 0;
}

// Null while the column is not inside a window, as get_toplevel then returns some other widget.
Gtk::Window* CPreviewControlsView::Window() { return dynamic_cast<Gtk::Window*>(get_toplevel()); }

COneUpPreview& CPreviewControlsView::PrimaryView() {
  // The cast compares both addresses as PreviewPane pointers. Any selection other than the second
  // preview falls to the first.
  return &m_container.SelectedPreview() == static_cast<PreviewPane*>(&m_b) ? m_b : m_a;
}

// ---- Life and binding ----

void CPreviewControlsView::SetDocumentAndCell(CSKDoc* document, uint32_t cell) {
  // The document has to be set before SetPreviewItem below, which reads the photo from it. The old
  // observer goes before a new one is added, so that opening again never leaves two.
  m_document = document;
  if (m_observer) ContactSheetDocumentObservers::Remove(m_observer);
  m_observer = 0;
  if (document)
    m_observer = ContactSheetDocumentObservers::Add([this](const DocumentNotification& note) {
      if (note.name == VT_DocumentCellUpdated) HandleCellUpdate(note);
    });
  // Both sets start afresh before SetPreviewItem, which derives the photo's crop settings from
  // them.
  m_cropSettings = CropSettings();
  m_defaultCropSettings = m_cropSettings;
  SetPreviewItem(cell);
  m_states.Load(CPreferences::GetPreferences());
  m_updating = true;
  // An expander that changes here runs its handler from Build, which only writes the same value
  // back to m_states.
  for (int i = 0; i < kPreviewPanelCount; ++i) m_expanders[i].set_expanded(m_states.expanded[i]);
  m_updating = false;
  ApplyInfoHeight();
  // Sets the radio and also passes the loaded mode on to both previews.
  SetHighlightsAndShadowsMode(m_states.clipping);
}

void CPreviewControlsView::WindowWillClose() {
  // The states are stored and the default crop settings made current before the document is
  // forgotten. The defaults are used, not m_cropSettings, which may have been fitted to the last
  // photo. With m_item at kNone, later calls find no photo.
  m_histogram.WindowWillClose();
  if (m_observer) ContactSheetDocumentObservers::Remove(m_observer);
  m_observer = 0;
  m_states.Store(CPreferences::GetPreferences());
  m_defaultCropSettings.MakeCurrent();
  m_document = nullptr;
  m_item = kNone;
}

void CPreviewControlsView::HandleCellUpdate(const DocumentNotification& note) {
  if (note.document != m_document || m_item == kNone) return;
  // The top byte is dropped before the comparison, so 0x01000005 counts as cell 5. The marker for
  // all cells is tested first because the mask could change it.
  const uint32_t cell = note.updatedCell == kAllDocumentCells ? kAllDocumentCells : note.updatedCell & 0x00FFFFFF;
  if (cell == m_item || cell == kAllDocumentCells) SetPreviewItem(m_item);
}

// ---- The photo ----

void CPreviewControlsView::SetInfoString(const std::string& text) { m_infoText.get_buffer()->set_text(text); }

std::string CPreviewControlsView::InfoString() const { return m_infoText.get_buffer()->get_text(); }

void CPreviewControlsView::SetPreviewItem(uint32_t cell) {
  // Kept to tell a new photo from a refresh of the same one, further down.
  const uint32_t previous = m_item;
  m_item = cell;
  const bool have = m_document && cell != kNone && m_document->ContainsDocumentCell(cell);
  if (!have) {
    SetInfoString("");
  } else {
    // With the crop tool on, sends it to both previews again for the new photo.
    if (m_cropButton.get_active()) CropButtonClicked();
    m_itemRotation = uint32_t(m_document->ItemRotation(cell, Prefs()));
    // The companion flag picks the source of both the image info and the IPTC record, so the text
    // never mixes the two items.
    const bool companion = m_document->IsItemRenderingCompanion(cell);
    SKImageInfoPtr info;
    if (companion)
      m_document->ItemCompanionImageInfoPtr(cell, info, Prefs());
    else
      m_document->ItemImageInfoPtr(cell, info, Prefs());
    if (info) {
      IPTCRec* record = IPTCNewRecord();
      // The text stays empty when the record can't be made or loaded, so the panel is cleared and
      // does not go on showing the previous photo's text.
      std::string text;
      if (record && (companion ? m_document->LoadCompanionItemIntoIPTCRec(cell, record, Prefs())
                               : m_document->LoadItemIntoIPTCRec(cell, record, Prefs())))
        InfoText::ExpandInfoText(Prefs(), info.get(), record, text);
      IPTCDisposeRecord(&record);
      SetInfoString(text);
      // Only another photo brings other crop settings. A refresh, after a cell update or an info
      // snapshot for instance, keeps those chosen for this one.
      if (cell != previous) {
        KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
        const bool hasCrop = m_document->ItemNormalizedCrop(cell, true, Prefs(), &crop);
        m_cropSettings = PreviewCropSettingsForPhoto(hasCrop ? &crop : nullptr, m_cropSettings, m_defaultCropSettings);
      }
    } else {
      SetInfoString("");
    }
  }
  // Without a valid photo the histogram gets null and kNone together. AdjustControls comes last
  // because it reads the item, rotation and crop settings set above.
  m_histogram.SetDocument(have ? m_document : nullptr, have ? cell : kNone);
  AdjustControls();
}

void CPreviewControlsView::AdjustControls() {
  // Stays set for the whole update and has to be cleared on both ways out; left set, it would make
  // the crop, zoom and clipping controls dead to the user.
  m_updating = true;
  const bool have = m_document && m_item != kNone && m_document->ContainsDocumentCell(m_item);
  if (!have) {
    m_cropSettingsText.set_text(m_cropSettings.GetSummaryText(0));
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&m_cropButton), static_cast<Gtk::Widget*>(&m_cropCopyButton),
                           static_cast<Gtk::Widget*>(&m_cropPasteButton), static_cast<Gtk::Widget*>(&m_cropRemoveButton),
                           static_cast<Gtk::Widget*>(&m_cropSettingsButton),
                           static_cast<Gtk::Widget*>(&m_cropSnapshotButton), static_cast<Gtk::Widget*>(&m_synchCheckbox)})
      w->set_sensitive(false);
    m_updating = false;
    return;
  }
  const uint32_t caps = m_document->ItemCapabilities(m_item, true);
  // Bit 2 of the capabilities allows cropping: 3 has it, 1 does not. Copy and Remove ask instead
  // for an existing crop, and Paste needs the permission as well as a copied crop.
  const bool mayCrop = caps & 2;
  const bool hasCrop = m_document->ItemHasCrop(m_item, true, Prefs());
  m_cropButton.set_sensitive(mayCrop);
  m_cropCopyButton.set_sensitive(hasCrop);
  m_cropPasteButton.set_sensitive(mayCrop && HasDefaultNormalizedCrop());
  m_cropRemoveButton.set_sensitive(hasCrop);
  m_cropSettingsButton.set_sensitive(mayCrop);
  m_cropSnapshotButton.set_sensitive(mayCrop);
  bool tellZoom = false;
  // A movie loses zoom, scrolling in step and the clipping display; the crop controls keep what
  // was set above.
  if (m_document->ItemIsAMovie(m_item, Prefs())) {
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&m_zoomCheckbox), static_cast<Gtk::Widget*>(&m_zoomSlider),
                           static_cast<Gtk::Widget*>(&m_synchCheckbox)})
      w->set_sensitive(false);
    for (Gtk::RadioButton& r : m_clippingRadios) r.set_sensitive(false);
  } else {
    for (Gtk::RadioButton& r : m_clippingRadios) r.set_sensitive(true);
    m_zoomCheckbox.set_sensitive(true);
    m_zoomSlider.set_sensitive(true);
    tellZoom = m_zoom.UpdateSynchPossible(m_container.PreviewItem(), m_container.SecondaryPreviewItem(),
                                          m_container.PreviewMode());
    m_synchCheckbox.set_sensitive(m_zoom.SynchEnabled());
    // Clears the tick only. As m_updating is set, m_zoom is not told, and ShowZoom can later show
    // its own value again.
    if (!m_zoom.SynchEnabled()) m_synchCheckbox.set_active(false);
  }
  // GetSummaryText gets a rotation from 0 to 3; anything else counts as 0, such as the 0xFFFFFFFF
  // that m_itemRotation starts with.
  const int q = m_itemRotation <= 3 ? int(m_itemRotation) : 0;
  m_cropSettingsText.set_text(m_cropSettings.GetSummaryText(q));
  m_updating = false;
  // Held back until m_updating is cleared, so that controls the user or the container changes from
  // here on are not taken for this method's own writes.
  if (tellZoom) m_container.ZoomChanged();
}

// ---- Crop ----

void CPreviewControlsView::CropButtonClicked() {
  // Both previews always get the same tool: 1 while the button is down, 0 otherwise.
  const int tool = m_cropButton.get_active() ? 1 : 0;
  m_a.SetCurrentTool(tool);
  m_b.SetCurrentTool(tool);
}

void CPreviewControlsView::ToggleCropButton() {
  // The handler is silenced and the work called directly, so the tool is set exactly once per
  // toggle.
  m_updating = true;
  m_cropButton.set_active(!m_cropButton.get_active());
  m_updating = false;
  CropButtonClicked();
}

void CPreviewControlsView::CopyCrop() {
  if (!m_document || m_item == kNone) return;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  // A crop of the full frame, 0, 0, 1, 1, is not copied, and an earlier copied crop stays.
  // AdjustControls then enables Paste if there is one.
  if (m_document->ItemNormalizedCrop(m_item, true, Prefs(), &crop) &&
      !(crop.left == 0 && crop.top == 0 && crop.right == 1 && crop.bottom == 1))
    SetDefaultNormalizedCrop(crop);
  AdjustControls();
}

void CPreviewControlsView::PasteCrop() {
  if (!m_document || m_item == kNone || !HasDefaultNormalizedCrop()) return;
  // The crop is written to the document first, and then both crop tools are told, so they find the
  // new one.
  const KIVNormalizedCrop crop = GetDefaultNormalizedCrop();
  m_document->SetItemNormalizedCrop(m_item, true, Prefs(), &crop, true);
  CropSettingsChanged();
  AdjustControls();
}

void CPreviewControlsView::CropSettingsChanged() {
  m_a.CropTool().CropSettingsChanged();
  m_b.CropTool().CropSettingsChanged();
}

void CPreviewControlsView::SetCropParameters(const CropSettings& settings) {
  // Takes over settings and redraws the summary, but leaves the defaults alone and does not notify
  // the crop tools.
  m_cropSettings = settings;
  AdjustControls();
}

void CPreviewControlsView::CropSettingsButtonClicked() {
  if (RunCropSettingsDialog(m_cropSettings, Window())) {
    // Accepted settings become the defaults for later photos too, and the crop tool comes on if
    // this photo may be cropped.
    m_defaultCropSettings = m_cropSettings;
    if (m_document && m_item != kNone && (m_document->ItemCapabilities(m_item, true) & 2)) {
      // An already active button would fire no signal, so CropButtonClicked is called directly and
      // runs once either way.
      m_updating = true;
      m_cropButton.set_active(true);
      m_updating = false;
      CropButtonClicked();
    }
  }
  // Runs after a cancelled dialog as well, so the tools and the summary match m_cropSettings
  // whatever happened.
  CropSettingsChanged();
  AdjustControls();
}

bool CPreviewControlsView::LoadCropSettingsFromSnapshot(const XMLDocument& document) {
  // Follows the same steps as an accepted dialog. If reading fails, the defaults and the tool stay
  // as they are, and the menu gets false.
  const bool read = m_cropSettings.ReadSnapshot(document);
  if (read) {
    m_defaultCropSettings = m_cropSettings;
    if (m_document && m_item != kNone && (m_document->ItemCapabilities(m_item, true) & 2)) {
      m_updating = true;
      m_cropButton.set_active(true);
      m_updating = false;
      CropButtonClicked();
    }
  }
  CropSettingsChanged();
  AdjustControls();
  return read;
}

// ---- Zoom ----

void CPreviewControlsView::ShowZoom() {
  // Shows m_zoom in the three widgets; without the flag each write would call NotifyZoomChanged
  // again.
  m_updating = true;
  m_zoomCheckbox.set_active(m_zoom.On());
  m_zoomSlider.set_value(m_zoom.Step());
  m_synchCheckbox.set_active(m_zoom.Synch());
  m_updating = false;
}

void CPreviewControlsView::NotifyZoomChanged() {
  // The order matters: AdjustControls brings the synch state up to date and may clear the tick,
  // ShowZoom then sets the widgets from m_zoom, and the container hears of it last.
  AdjustControls();
  ShowZoom();
  m_container.ZoomChanged();
}

void CPreviewControlsView::ToggleZoomCheckbox() {
  m_zoom.Toggle();
  NotifyZoomChanged();
}

void CPreviewControlsView::IncreaseZoom() {
  // A false result, here and in the two methods like it, leaves the widgets and previews
  // untouched.
  if (m_zoom.Increase()) NotifyZoomChanged();
}

void CPreviewControlsView::DecreaseZoom() {
  if (m_zoom.Decrease()) NotifyZoomChanged();
}

void CPreviewControlsView::AdjustZoomTo(double factor) {
  m_zoom.AdjustTo(factor);
  NotifyZoomChanged();
}

void CPreviewControlsView::ToggleSynchScrollCheckbox() {
  if (m_zoom.ToggleSynch()) NotifyZoomChanged();
}

// ---- Highlights and Shadows ----

void CPreviewControlsView::SetHighlightsAndShadowsMode(int mode) {
  // A mode outside 0 to 2, such as a bad stored value, becomes 0, which also keeps the radio index
  // in range.
  m_states.clipping = mode >= 0 && mode <= 2 ? mode : 0;
  m_updating = true;
  m_clippingRadios[m_states.clipping].set_active(true);
  m_updating = false;
  // Called directly because the radio's handler is silenced, and because the previews must get the
  // mode even when that radio was already active.
  HighlightsAndShadowsChanged();
}

void CPreviewControlsView::HighlightsAndShadowsChanged() {
  m_a.SetHighlightsAndShadowsMode(uint32_t(m_states.clipping));
  m_b.SetHighlightsAndShadowsMode(uint32_t(m_states.clipping));
}

// ---- Info ----

void CPreviewControlsView::ApplyInfoHeight() { m_infoScroller.set_size_request(-1, int(m_states.infoHeight)); }

void CPreviewControlsView::IncreaseInfoClicked() {
  // A collapsed panel ignores the height buttons, so its height does not change unseen.
  if (!m_expanders[int(PreviewPanel::kInfo)].get_expanded()) return;
  m_states.infoHeight = PreviewInfoHeightIncreased(m_states.infoHeight);
  ApplyInfoHeight();
}

void CPreviewControlsView::DecreaseInfoClicked() {
  if (!m_expanders[int(PreviewPanel::kInfo)].get_expanded()) return;
  m_states.infoHeight = PreviewInfoHeightDecreased(m_states.infoHeight);
  ApplyInfoHeight();
}
