/*
 * Lets the user edit a Watermarker record, both its text and its logo, and reports whether the
 * changes were accepted. The window copies the record into its controls, and the controls hold the
 * working state until OK builds a candidate from them, has its logo checked and keeps it.
 * UpdateControlStates derives what is enabled or visible from the current ticks and is called
 * after each change that matters to it. Snapshots pass through the same two copying methods as the
 * record. The XML entry points wrap the dialog for callers that keep the settings as a string.
 */
#include "Source_GTK/BatchTools/WatermarkingDialog.h"

#include <gtkmm.h>
#include <pangomm.h>

#include <array>
#include <cstdio>
#include <string>

#include "Output/Watermarker.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Foundation/XMLDocument.h"
#include "Source_GTK/BatchTools/NamedWindowPosition.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"

namespace {

// Used both to restore and to save the corner, so the two calls always agree on the preference
// key.
constexpr char kPositionName[] = "WatermarkingDialog";
// Pairs of a label and its pattern, separated by bars and closed by a double bar.
constexpr char kLogoFilter[] = "PNG images (*.PNG)|*.PNG|TIFF images (*.TIF)|*.TIF|Photoshop images (*.PSD)|*.PSD||";
constexpr char kLogoFolderKey[] = "{EB4B13B1-A1A8-490F-A0DF-D0A73A31440B}";
// Used for the sample and as the size preset in the font chooser. It is not part of the record:
// only the family is taken from the chooser.
constexpr int kSampleSize = 28;

// The innermost watermark window on screen, or null.
Gtk::Window* gRunning = nullptr;

// Red sits in bits 24 to 31, green in 16 to 23 and blue in 0 to 7; bits 8 to 15 are ignored. For
// example 0xFF800040 gives red 1.0, green about 0.50 and blue about 0.25. Alpha is fixed at 1, as
// the opacity is a separate value.
Gdk::RGBA Unpack(uint32_t packed) {
  Gdk::RGBA c;
  c.set_rgba(((packed >> 24) & 0xFF) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0, 1.0);
  return c;
}

// Bits 8 to 15 stay 0.
uint32_t Pack(const Gdk::RGBA& c) {
  // The cast drops the fraction, so 0.5 becomes 127. Red 1.0, green 0.5 and blue 0 therefore pack
  // to 0xFF7F0000.
  auto byte = [](double v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0)) & 0xFF; };
  return byte(c.get_red()) << 24 | byte(c.get_green()) << 16 | byte(c.get_blue());
}

// A whole-number scale that shows its value in one of two ways: as a percentage in a label beside
// it, or drawn by the scale itself.
class Slider : public Gtk::Box {
 public:
  Slider(const std::string& name, int low, int high, bool percentLabel)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), m_percent(percentLabel) {
    m_scale.set_range(low, high);
    m_scale.set_increments(1, 5);
    m_scale.set_digits(0);
    // The scale's own number is switched off when the label shows the percentage, so the value
    // does not appear twice.
    m_scale.set_draw_value(!percentLabel);
    m_scale.set_hexpand(true);
    m_scale.set_size_request(160, -1);
    m_scale.set_name(name);
    m_label.set_width_chars(5);
    pack_start(m_scale, true, true);
    if (percentLabel) pack_start(m_label, false, false);
    m_scale.signal_value_changed().connect([this] { WriteLabel(); });
  }
  int Value() const { return static_cast<int>(m_scale.get_value()); }
  // The scale limits v to its range, so a record with a percentWidth of 5 shows as 10 in the width
  // slider and is stored as 10 on OK. The label is written directly as well, because GTK sends no
  // change signal when the value stays the same, and the label would then stay empty at first.
  void SetValue(int v) {
    m_scale.set_value(v);
    WriteLabel();
  }
  void SetEnabled(bool on) {
    m_scale.set_sensitive(on);
    m_label.set_sensitive(on);
  }
  Gtk::Scale& Scale() { return m_scale; }
  Gtk::Label& Label() { return m_label; }

 private:
  void WriteLabel() {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", Value());
    m_label.set_text(text);
  }
  bool m_percent;
  Gtk::Scale m_scale{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label m_label;
};

// m_edit is the record as it was opened until OK succeeds; edits in progress live in the widgets,
// m_family and m_color. This is what lets Cancel and a failed check leave the record alone.
class WatermarkingWindow : public Gtk::Window, public SnapshotMenuHandler {
 public:
  explicit WatermarkingWindow(const Watermarker& record) : m_edit(record) {
    set_title("Watermarking");
    set_resizable(false);
    // Both groups are built, with their entries and ranges, before RecordToControls below: a combo
    // cannot select a row it does not have, and a value set before its range would be limited by
    // the wrong bounds.
    BuildText();
    BuildLogo();
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* variables = Gtk::make_managed<Gtk::Button>("Variables…");
    variables->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
    buttons->pack_start(*variables, false, false);
    m_snapshotWidget.set_label("Snapshots");
    buttons->pack_start(m_snapshotWidget, false, false);
    m_snapshotButton.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&m_snapshotWidget)));
    // The button's menu calls this window's LoadSnapshot and SaveSnapshot, so a snapshot works on
    // the controls and not on the accepted record.
    m_snapshotButton.SetSnapshotHandler(this, nullptr);
    m_snapshotButton.SetSnapshotFolder("WatermarkingDialogSettings");
    m_cancel.set_label("Cancel");
    m_ok.set_label("OK");
    m_ok.set_can_default(true);
    buttons->pack_end(m_ok, false, false);
    buttons->pack_end(m_cancel, false, false);
    m_cancel.signal_clicked().connect([this] { SKModal::Abort(this); });
    m_ok.signal_clicked().connect([this] { OnOK(); });
    m_box.set_border_width(12);
    m_box.pack_start(m_textFrame, false, false);
    m_box.pack_start(m_logoFrame, false, false);
    m_box.pack_start(*buttons, false, false);
    add(m_box);
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      // Closing counts as Cancel. Returning true keeps GTK from destroying the window, which the
      // caller still reads.
      return true;
    });
    RecordToControls(m_edit);
    UpdateControlStates();
    m_box.show_all();
    // Needed a second time: show_all has just made both the percent sliders and the pixel fields
    // visible, and this hides the set that is not in use.
    UpdateControlStates();
    RestoreNamedWindowPosition(*this, kPositionName);
  }

  bool Accepted() const { return m_accepted; }
  const Watermarker& Edited() const { return m_edit; }

  // ---- SnapshotMenuHandler: the whole record ----
  bool LoadSnapshot(XMLDocument& document, int /*snapshotID*/) override {
    // Starts from a fresh record rather than m_edit, and fills only the controls. The user can
    // still leave with Cancel and lose nothing of the original settings.
    Watermarker loaded;
    loaded.LoadFromXML(document);
    RecordToControls(loaded);
    UpdateControlStates();
    return true;
  }
  bool SaveSnapshot(XMLDocument& document, int /*snapshotID*/) override {
    // A copy of m_edit carries along anything the controls do not cover, then takes the values now
    // on screen. Saving a snapshot therefore includes edits not yet accepted, without accepting
    // them.
    Watermarker current(m_edit);
    ControlsToRecord(current);
    current.SaveToXML(document);
    return true;
  }
  std::string GetSnapshotTitle() override { return get_title(); }
  void SetSnapshotTitle(const std::string& title) override { set_title(title); }

 private:
  // Builds the text group as a grid: rows 0 to 9 hold the single settings, rows 10 to 12 the
  // inset, width and height. Widgets that are read later are members; the managed labels and boxes
  // belong to their containers.
  void BuildText() {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(8);
    grid->set_border_width(8);
    m_renderText.set_label("Draw text");
    m_renderText.set_name("m_renderTextCheck");
    m_renderText.signal_toggled().connect([this] { UpdateControlStates(); });
    grid->attach(m_renderText, 0, 0, 2, 1);
    m_textView.set_name("m_renderTextEdit");
    m_textView.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    m_textView.get_buffer()->signal_changed().connect([this] { m_sample.queue_draw(); });
    m_textScroll.set_shadow_type(Gtk::SHADOW_IN);
    m_textScroll.set_min_content_height(54);
    m_textScroll.set_min_content_width(300);
    m_textScroll.add(m_textView);
    grid->attach(m_textScroll, 0, 1, 2, 1);

    m_sample.set_name("fontSample");
    m_sample.set_size_request(300, 64);
    m_sample.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return DrawSample(cr); });
    grid->attach(m_sample, 0, 2, 2, 1);
    auto* pickers = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    m_fontButton.set_label("Font…");
    m_fontButton.set_name("fontPickerButton");
    m_fontButton.signal_clicked().connect([this] { ChooseFont(); });
    m_colorButton.set_label("Colour…");
    m_colorButton.set_name("fontColorPickerButton");
    m_colorButton.signal_clicked().connect([this] { ChooseColor(); });
    m_fontName.set_xalign(0);
    pickers->pack_start(m_fontButton, false, false);
    pickers->pack_start(m_colorButton, false, false);
    pickers->pack_start(m_fontName, true, true);
    grid->attach(*pickers, 0, 3, 2, 1);

    auto* styles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    m_bold.set_label("Bold");
    m_italic.set_label("Italic");
    m_shadow.set_label("Drop shadow");
    m_bold.set_name("m_fontStyleBoldCheck");
    m_italic.set_name("m_fontStyleItalicCheck");
    m_shadow.set_name("m_fontStyleDropshadowCheck");
    for (Gtk::CheckButton* c : {&m_bold, &m_italic, &m_shadow}) styles->pack_start(*c, false, false);
    // Bold and italic redraw the sample because DrawSample uses them. The shadow box has no such
    // handler, as the sample does not draw a shadow.
    m_bold.signal_toggled().connect([this] { m_sample.queue_draw(); });
    m_italic.signal_toggled().connect([this] { m_sample.queue_draw(); });
    grid->attach(*styles, 0, 4, 2, 1);

    auto* positionLabel = Gtk::make_managed<Gtk::Label>("Position:");
    positionLabel->set_xalign(0);
    grid->attach(*positionLabel, 0, 5);
    m_positionGrid.set_name("m_textPositionMatrix");
    // The nine radios form one group in reading order, so the index is the stored position: i = 5
    // lands in column 2, row 1, the right end of the middle row. Button 0 starts the group and the
    // others join it.
    for (int i = 0; i < 9; ++i) {
      if (i > 0) m_positions[i].join_group(m_positions[0]);
      m_positions[i].set_name("position_" + std::to_string(i));
      m_positionGrid.attach(m_positions[i], i % 3, i / 3);
    }
    grid->attach(m_positionGrid, 1, 5);

    auto* opacityLabel = Gtk::make_managed<Gtk::Label>("Opacity:");
    opacityLabel->set_xalign(0);
    grid->attach(*opacityLabel, 0, 6);
    m_opacity.Scale().signal_value_changed().connect([this] { m_sample.queue_draw(); });
    grid->attach(m_opacity, 1, 6);
    auto* alignLabel = Gtk::make_managed<Gtk::Label>("Alignment:");
    alignLabel->set_xalign(0);
    grid->attach(*alignLabel, 0, 7);
    m_justification.set_name("m_justificationCombo");
    // The row number is what the record stores, 0 for left and 1 for centred, so the order of
    // these two entries matters.
    m_justification.append("Left");
    m_justification.append("Centred");
    m_justification.signal_changed().connect([this] { m_sample.queue_draw(); });
    grid->attach(m_justification, 1, 7);

    auto* dims = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    m_percentRadio.set_label("Percent of the photo");
    m_pixelsRadio.set_label("Pixels");
    m_percentRadio.set_name("m_dimensionPercentRadio");
    m_pixelsRadio.set_name("m_dimensionPixelsRadio");
    m_pixelsRadio.join_group(m_percentRadio);
    // One handler is enough: with two radios in the group, choosing either one also toggles this
    // one.
    m_percentRadio.signal_toggled().connect([this] { UpdateControlStates(); });
    dims->pack_start(m_percentRadio, false, false);
    dims->pack_start(m_pixelsRadio, false, false);
    grid->attach(*dims, 0, 8, 2, 1);
    m_percentStatic.set_text("Inset, width and height in percent of the photo:");
    m_percentStatic.set_xalign(0);
    grid->attach(m_percentStatic, 0, 9, 2, 1);
    const char* names[3] = {"Inset:", "Width:", "Height:"};
    Slider* sliders[3] = {&m_inset, &m_width, &m_height};
    Gtk::SpinButton* pixels[3] = {&m_insetPixels, &m_widthPixels, &m_heightPixels};
    const char* pixelNames[3] = {"m_insetPixelsEdit", "m_widthPixelsEdit", "m_heightPixelsEdit"};
    // The four arrays run in step. With i = 1 the row is 11 and holds the "Width:" label, m_width
    // and m_widthPixels. Slider and pixel field share the cell because UpdateControlStates shows
    // only one of them at a time.
    for (int i = 0; i < 3; ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>(names[i]);
      label->set_xalign(0);
      grid->attach(*label, 0, 10 + i);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      row->pack_start(*sliders[i], true, true);
      // Values outside this range are limited when set, so a negative pixel size in a record shows
      // as 0.
      pixels[i]->set_range(0, 100000);
      pixels[i]->set_increments(1, 10);
      pixels[i]->set_numeric(true);
      pixels[i]->set_name(pixelNames[i]);
      row->pack_start(*pixels[i], false, false);
      grid->attach(*row, 1, 10 + i);
    }
    m_textFrame.set_label("Text");
    m_textFrame.add(*grid);
  }

  // Builds the logo group. The anchors are check boxes and not radios, since a logo may be drawn
  // at several places at once; the scaling combo depends on how many are ticked.
  void BuildLogo() {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(8);
    grid->set_border_width(8);
    m_drawLogo.set_label("Draw image logo");
    m_drawLogo.set_name("m_drawLogoCheck");
    m_drawLogo.signal_toggled().connect([this] { UpdateControlStates(); });
    grid->attach(m_drawLogo, 0, 0, 2, 1);
    m_logoPath.set_name("m_logoPathEdit");
    m_logoPath.set_width_chars(36);
    m_logoPath.set_hexpand(true);
    m_chooseLogo.set_label("Choose…");
    m_chooseLogo.set_name("m_chooseLogoButton");
    m_chooseLogo.signal_clicked().connect([this] { ChooseLogo(); });
    grid->attach(m_logoPath, 0, 1);
    grid->attach(m_chooseLogo, 1, 1);
    auto* anchorsLabel = Gtk::make_managed<Gtk::Label>("Anchors:");
    anchorsLabel->set_xalign(0);
    grid->attach(*anchorsLabel, 0, 2);
    // Listed in reading order, matching the index into the record's anchors: entry 7,
    // m_drawLogoLCCheck, goes to column 1, row 2.
    static const char* const kAnchorNames[9] = {
        "m_drawLogoULCheck", "m_drawLogoUCCheck", "m_drawLogoURCheck", "m_drawLogoMLCheck", "m_drawLogoMCCheck",
        "m_drawLogoMRCheck", "m_drawLogoLLCheck", "m_drawLogoLCCheck", "m_drawLogoLRCheck"};
    for (int i = 0; i < 9; ++i) {
      m_anchors[i].set_name(kAnchorNames[i]);
      // Each tick changes the anchor count, which decides whether scaling may be chosen.
      m_anchors[i].signal_toggled().connect([this] { UpdateControlStates(); });
      m_anchorGrid.attach(m_anchors[i], i % 3, i / 3);
    }
    grid->attach(m_anchorGrid, 1, 2);
    auto* opacityLabel = Gtk::make_managed<Gtk::Label>("Logo opacity:");
    opacityLabel->set_xalign(0);
    grid->attach(*opacityLabel, 0, 3);
    grid->attach(m_logoOpacity, 1, 3);
    auto* scaleLabel = Gtk::make_managed<Gtk::Label>("Scaling:");
    scaleLabel->set_xalign(0);
    grid->attach(*scaleLabel, 0, 4);
    m_scaleLogo.set_name("m_scaleLogoCombo");
    // The row number is stored as scaleLogoType, 0 to 3, so a new entry can only go at the end,
    // and the upper limit in RecordToControls must then grow with it.
    for (const char* item : {"No scaling", "Shrink to fit the photo", "Scale to the photo (middle centre)",
                             "Stretch over the photo"})
      m_scaleLogo.append(item);
    grid->attach(m_scaleLogo, 1, 4);
    m_nearEdges.set_label("Draw near edges");
    m_nearEdges.set_name("m_drawNearEdgesCheck");
    grid->attach(m_nearEdges, 0, 5, 2, 1);
    m_logoFrame.set_label("Logo");
    m_logoFrame.add(*grid);
  }

  // Fills the controls from w. Setting a check box fires its toggled handler, so
  // UpdateControlStates may run several times while the controls are still half filled; the order
  // of the lines below has to allow for that.
  void RecordToControls(const Watermarker& w) {
    m_renderText.set_active(w.drawText != 0);
    m_textView.get_buffer()->set_text(w.text);
    // The family and the packed colour have no input widget of their own, so members hold them
    // until ControlsToRecord.
    m_family = w.fontName;
    m_color = w.fontColor;
    m_bold.set_active(w.fontBold != 0);
    m_italic.set_active(w.fontItalic != 0);
    m_shadow.set_active(w.fontDropShadow != 0);
    // A position outside 0 to 8 leaves the radios as they are instead of indexing past the array.
    if (w.position >= 0 && w.position < 9) m_positions[w.position].set_active(true);
    m_opacity.SetValue(w.opacity);
    // Any value other than 1 is shown as left alignment.
    m_justification.set_active(w.justification == 1 ? 1 : 0);
    m_inset.SetValue(w.percentInset);
    m_width.SetValue(w.percentWidth);
    m_height.SetValue(w.percentHeight);
    m_insetPixels.set_value(w.pixelInset);
    m_widthPixels.set_value(w.pixelWidth);
    m_heightPixels.set_value(w.pixelHeight);
    m_drawLogo.set_active(w.drawImageLogo != 0);
    m_logoPath.set_text(w.imageLogoPath);
    // The logo tick and the anchors must be set before the scaling. Each toggle runs
    // UpdateControlStates, which puts the scaling back to row 0 unless exactly one anchor is
    // ticked. With one anchor and type 2, the count reaches 1 here, and the 2 set below then
    // stays.
    for (int i = 0; i < 9; ++i) m_anchors[i].set_active(w.anchors[i] != 0);
    m_logoOpacity.SetValue(w.imageLogoOpacity);
    // An unknown type falls back to row 0, "No scaling".
    m_scaleLogo.set_active(w.scaleLogoType >= 0 && w.scaleLogoType <= 3 ? w.scaleLogoType : 0);
    m_nearEdges.set_active(w.drawNearEdges != 0);
    (w.dimensionType == 0 ? m_percentRadio : m_pixelsRadio).set_active(true);
    ShowFontName();
  }

  // The reverse of RecordToControls. It writes only the fields shown in the dialog, so callers
  // pass a copy of m_edit to keep the rest, and it never touches m_edit itself.
  void ControlsToRecord(Watermarker& w) const {
    w.drawText = m_renderText.get_active();
    w.text = m_textView.get_buffer()->get_text();
    w.fontName = m_family;
    w.fontColor = m_color;
    w.fontBold = m_bold.get_active();
    w.fontItalic = m_italic.get_active();
    w.fontDropShadow = m_shadow.get_active();
    for (int i = 0; i < 9; ++i)
      if (m_positions[i].get_active()) w.position = i;
    w.opacity = m_opacity.Value();
    w.justification = m_justification.get_active_row_number() == 1 ? 1 : 0;
    // Percent and pixel sizes are both stored, whichever is in use, so switching the unit later
    // finds the other set as it was left.
    w.dimensionType = m_percentRadio.get_active() ? 0 : 1;
    w.percentInset = m_inset.Value();
    w.percentWidth = m_width.Value();
    w.percentHeight = m_height.Value();
    w.pixelInset = m_insetPixels.get_value_as_int();
    w.pixelWidth = m_widthPixels.get_value_as_int();
    w.pixelHeight = m_heightPixels.get_value_as_int();
    w.drawImageLogo = m_drawLogo.get_active();
    w.imageLogoPath = m_logoPath.get_text();
    for (int i = 0; i < 9; ++i) w.anchors[i] = m_anchors[i].get_active();
    w.imageLogoOpacity = m_logoOpacity.Value();
    // The row number is -1 when nothing is selected, which max turns into 0.
    w.scaleLogoType = std::max(0, m_scaleLogo.get_active_row_number());
    w.drawNearEdges = m_nearEdges.get_active();
  }

  // Sets the state of the dependent controls from the ticks alone, so it can be called at any time
  // and repeated without harm to the result. The one value it may change is the scaling choice;
  // otherwise it only enables, disables, shows and hides.
  void UpdateControlStates() {
    const bool text = m_renderText.get_active();
    for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*>{
             &m_textView, &m_fontButton, &m_colorButton, &m_bold, &m_italic, &m_shadow, &m_justification,
             &m_percentRadio, &m_pixelsRadio, &m_percentStatic, &m_insetPixels, &m_widthPixels, &m_heightPixels,
             &m_positionGrid})
      c->set_sensitive(text);
    m_opacity.SetEnabled(text);
    for (Slider* s : {&m_inset, &m_width, &m_height}) s->SetEnabled(text);
    // The unit decides visibility, while the text tick above decides sensitivity. With the text
    // off, the fields of the chosen unit stay visible but greyed.
    const bool percent = m_percentRadio.get_active();
    for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*>{&m_inset, &m_width, &m_height, &m_percentStatic})
      c->set_visible(percent);
    for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*>{&m_insetPixels, &m_widthPixels, &m_heightPixels})
      c->set_visible(!percent);
    const bool logo = m_drawLogo.get_active();
    for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*>{&m_logoPath, &m_chooseLogo, &m_nearEdges})
      c->set_sensitive(logo);
    for (Gtk::CheckButton& a : m_anchors) a.set_sensitive(logo);
    m_logoOpacity.SetEnabled(logo);
    // Scaling needs the logo to be on and exactly one anchor. Ticking a second anchor greys the
    // combo and resets it to "No scaling"; clearing that anchor enables it again, but the earlier
    // choice does not come back.
    int anchors = 0;
    for (const Gtk::CheckButton& a : m_anchors) anchors += a.get_active() ? 1 : 0;
    const bool scale = logo && anchors == 1;
    m_scaleLogo.set_sensitive(scale);
    if (!scale) m_scaleLogo.set_active(0);
  }

  // Called after the record is loaded and after the font chooser; the redraw is requested here, so
  // callers need not ask for it.
  void ShowFontName() {
    m_fontName.set_text(m_family);
    m_sample.queue_draw();
  }

  // The sample: the chosen family, style, alignment, colour and opacity.
  bool DrawSample(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = m_sample.get_allocated_width(), h = m_sample.get_allocated_height();
    cr->set_source_rgb(0.45, 0.45, 0.45);
    cr->paint();
    std::string text = Watermarker::NormaliseLineEnds(m_textView.get_buffer()->get_text());
    // An empty text would leave nothing to judge the font by, so a sample word is drawn. It is not
    // put into the text field or the record.
    if (text.empty()) text = "Sample";
    auto layout = m_sample.create_pango_layout(text);
    Pango::FontDescription font;
    font.set_family(m_family);
    // Pango measures sizes in 1/PANGO_SCALE of a point, so 28 points are passed as 28 * 1024 =
    // 28672.
    font.set_size(kSampleSize * PANGO_SCALE);
    font.set_weight(m_bold.get_active() ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    font.set_style(m_italic.get_active() ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
    layout->set_font_description(font);
    // Leaves 4 pixels free on either side, matching the x of 4 in move_to: an area 300 wide wraps
    // the text at 292. Centring also needs this width to be set.
    layout->set_width((w - 8) * PANGO_SCALE);
    layout->set_alignment(m_justification.get_active_row_number() == 1 ? Pango::ALIGN_CENTER : Pango::ALIGN_LEFT);
    const Gdk::RGBA c = Unpack(m_color);
    // The opacity runs from 0 to 255, so 128 draws at about half strength over the grey.
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), m_opacity.Value() / 255.0);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    // Centres the text vertically: 40 pixels of text in a 64 pixel area start at 12. Text taller
    // than the area would give a negative start, so it begins at 0 and is cut off at the bottom
    // only.
    cr->move_to(4, std::max(0, (h - lh) / 2));
    layout->show_in_cairo_context(cr);
    return true;
  }

  void ChooseFont() {
    Gtk::FontChooserDialog chooser("Watermark Font", *this);
    chooser.set_modal(true);
    // The description is the family followed by the size, for instance "Sans 28", the form Pango
    // reads.
    chooser.set_font(m_family + " " + std::to_string(kSampleSize));
    if (chooser.run() != Gtk::RESPONSE_OK) return;
    const Glib::ustring family = chooser.get_font_desc().get_family();
    // An unknown family leaves the font as it was.
    if (!family.empty()) m_family = family;
    ShowFontName();
  }

  void ChooseColor() {
    Gtk::ColorChooserDialog chooser("Watermark Colour", *this);
    chooser.set_modal(true);
    // The packed colour has no room for alpha, and the opacity slider already covers it.
    chooser.set_use_alpha(false);
    chooser.set_rgba(Unpack(m_color));
    if (chooser.run() != Gtk::RESPONSE_OK) return;
    // Reached only after OK in the chooser; any other answer leaves m_color as it was.
    m_color = Pack(chooser.get_rgba());
    m_sample.queue_draw();
  }

  void ChooseLogo() {
    // The chosen path arrives here and not in the entry, so a cancelled chooser keeps the path the
    // user had typed.
    std::string path;
    if (DiskUtils::ChooseFile(m_logoPath.get_text(), kLogoFilter, "Choose an image to load:", path, kLogoFolderKey,
                              true))
      m_logoPath.set_text(path);
  }

  // The record takes the values only when the logo check passes; a failed OK keeps
  // the dialog open, and a later Cancel still leaves the caller's record alone.
  void OnOK() {
    Watermarker candidate(m_edit);
    ControlsToRecord(candidate);
    if (!candidate.ValidateImageLogo()) return;
    m_edit = candidate;
    // Set only after m_edit has taken the checked candidate, so Accepted() being true means
    // Edited() holds the new values.
    m_accepted = true;
    SKModal::Abort(this);
  }

  Watermarker m_edit;
  bool m_accepted = false;
  // The font family and packed colour as chosen, in the form the record stores them.
  std::string m_family;
  uint32_t m_color = 0;
  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Frame m_textFrame, m_logoFrame;
  Gtk::CheckButton m_renderText;
  Gtk::ScrolledWindow m_textScroll;
  Gtk::TextView m_textView;
  Gtk::DrawingArea m_sample;
  Gtk::Button m_fontButton, m_colorButton;
  Gtk::Label m_fontName;
  Gtk::CheckButton m_bold, m_italic, m_shadow;
  Gtk::Grid m_positionGrid;
  // The index of the active button is the record's position.
  std::array<Gtk::RadioButton, 9> m_positions;
  // Opacity is kept on a scale of 0 to 255, not in percent, so this slider and the logo's show the
  // plain number.
  Slider m_opacity{"m_opacitySlider", 0, 255, false};
  Gtk::ComboBoxText m_justification;
  Gtk::RadioButton m_percentRadio, m_pixelsRadio;
  Gtk::Label m_percentStatic;
  // The three percent sliders also set the limits of what the dialog can store: the inset up to
  // 25, width and height from 10 to 75.
  Slider m_inset{"m_insetSlider", 0, 25, true};
  Slider m_width{"m_widthSlider", 10, 75, true};
  Slider m_height{"m_heightSlider", 10, 75, true};
  Gtk::SpinButton m_insetPixels, m_widthPixels, m_heightPixels;
  Gtk::CheckButton m_drawLogo;
  Gtk::Entry m_logoPath;
  Gtk::Button m_chooseLogo;
  Gtk::Grid m_anchorGrid;
  std::array<Gtk::CheckButton, 9> m_anchors;
  Slider m_logoOpacity{"m_logoOpacitySlider", 0, 255, false};
  Gtk::ComboBoxText m_scaleLogo;
  Gtk::CheckButton m_nearEdges;
  Gtk::Button m_cancel, m_ok;
  Gtk::Button m_snapshotWidget;
  CSnapshotMenuButton m_snapshotButton;
};

// Gives the XML entry point the signature that the services table below takes.
bool RunForParent(Gtk::Window* parent, std::string& xml) { return RunWatermarkingDialogXML(parent, xml); }

// Runs the same logo check as OK does, on settings held as XML and without opening a window.
bool ValidateLogoXML(const std::string& xml) {
  Watermarker w;
  w.LoadFromXMLString(xml);
  return w.ValidateImageLogo();
}

}  // namespace

// Returns true and writes record only when the dialog was accepted. After Cancel, or closing the
// window, the caller's record is untouched. The window works on its own copy, so record may be
// read while the dialog is open and still shows the old values.
bool RunWatermarkingDialog(Gtk::Window* parent, Watermarker& record) {
  WatermarkingWindow window(record);
  if (parent) window.set_transient_for(*parent);
  // The previous window is remembered and put back after the modal loop, so a nested call does not
  // lose track of the outer one.
  Gtk::Window* outer = gRunning;
  gRunning = &window;
  SKModal::RunForWindow(window);
  gRunning = outer;
  // Saved whether or not the user accepted, and before the window is hidden.
  SaveNamedWindowPosition(window, kPositionName);
  window.hide();
  if (!window.Accepted()) return false;
  record = window.Edited();
  return true;
}

bool RunWatermarkingDialogXML(Gtk::Window* parent, std::string& settingsXml) {
  // The XML is loaded into a local record, and settingsXml is rewritten only after an accepted
  // dialog, so a cancel leaves the caller's string exactly as it was.
  Watermarker record;
  record.LoadFromXMLString(settingsXml);
  if (!RunWatermarkingDialog(parent, record)) return false;
  record.SaveToXMLString(settingsXml);
  return true;
}

Gtk::Window* GetRunningWatermarkingDialog() { return gRunning; }

const WatermarkDialogServices& WatermarkingDialogServices() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const WatermarkDialogServices services{&RunForParent, &ValidateLogoXML};
  return services;
}
