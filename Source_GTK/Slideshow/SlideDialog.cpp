/*
 * Builds two modal dialogs, one that shows chosen cells of a document and one that shows photos
 * from a folder, and runs a slideshow from each. A run loads the stored settings into the
 * controls, waits for Start (or skips the window when the Option key is down), saves the settings,
 * hides the window and passes the dialog itself to RunSlideshowEngine(). From then on methods such
 * as fade_color() and load() read the hidden controls, so the dialog must outlive that call.
 * Preferences and snapshots both go through ApplySettings() and CurrentSettings(), and
 * UpdateControlStates() has to follow each ApplySettings().
 */
#include "Source_GTK/Slideshow/SlideDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/colorchooserdialog.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/fontchooserdialog.h>
#include <gtkmm/grid.h>
#include <pango/pangocairo.h>
#include <pangomm/fontdescription.h>

#include <strings.h>

#include <cstdlib>

#include "Document/SKDocAccess.h"
#include "Cache/CCachedImage.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Slideshow/SlideshowBitmap.h"
#include "Slideshow/SlideshowSettings.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "Foundation/XMLDocument.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"

namespace {

// Neither pointer owns its dialog: the constructor sets it, the destructor clears it, and the
// dialog itself lives on the stack of its Run function.
SlideDialog* s_slideDialog = nullptr;
PhotoDisplayerDialog* s_displayer = nullptr;
// Positive, because GTK keeps the negative response ids for its own, such as RESPONSE_CANCEL.
constexpr int kStart = 1;
// Under which the folder chooser remembers the last display folder.
constexpr const char* kDisplayFolderChooserKey = "{4254368F-041D-415A-80B4-53675ED52AF9}";

// Keeps the frame the user left the dialog at; a window never shown (the Alt start)
// keeps the one saved before.
void KeepFrame(Gtk::Dialog& window, SKWindowPlacement& placement) {
  if (!placement.Restore()) window.set_position(Gtk::WIN_POS_CENTER);
  // The handler keeps references to both arguments, so they must live as long as the window can
  // send a response. Both start paths hide the window before they send RESPONSE_NONE, so that
  // second response finds it invisible and saves nothing.
  window.signal_response().connect([&window, &placement](int) {
    if (window.get_visible()) placement.Save();
  });
}

Gdk::RGBA ToRGBA(uint32_t packed) {
  double r, g, b;
  SlideshowUnpackColor(packed, &r, &g, &b);
  Gdk::RGBA c;
  c.set_rgba(r, g, b, 1.0);
  return c;
}
uint32_t FromRGBA(const Gdk::RGBA& c) { return SlideshowPackColor(c.get_red(), c.get_green(), c.get_blue()); }

void Row(Gtk::Grid& grid, int row, const char* label, Gtk::Widget& widget) {
  if (label) grid.attach(*Gtk::manage(new Gtk::Label(label, Gtk::ALIGN_END)), 0, row);
  grid.attach(widget, label ? 1 : 0, row, label ? 1 : 2, 1);
}

}  // namespace

// ---- Adapters ----

void SlideshowFakeFontComboBox::SetWindowText(const std::string& text) {
  // Only noted here; the sample changes when SetFontByName() builds a font with it. Text that
  // doesn't start with a number gives 0.
  m_pointSize = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string SlideshowFakeFontComboBox::GetWindowText() const {
  Pango::FontDescription d(m_font);
  // Taken from the font in use, not from m_pointSize, so a size picked in the font chooser is
  // seen. Pango counts in 1/1024 point and the division drops fractions: 10.5 points are 10752
  // units and give "10".
  return std::to_string(d.get_size() / PANGO_SCALE);
}

std::string SlideshowFakeFontComboBox::GetFontFamilyName() const { return Pango::FontDescription(m_font).get_family(); }

// The family of the font the system gives for the name.
static std::string ResolvedFamily(PangoFontMap* map, PangoContext* context, const char* name) {
  PangoFontDescription* wanted = pango_font_description_new();
  pango_font_description_set_family(wanted, name);
  pango_font_description_set_size(wanted, 12 * PANGO_SCALE);
  std::string family;
  // Pango loads the nearest font it has when the family is missing, so the answer has to be read
  // back from the loaded font.
  if (PangoFont* font = pango_font_map_load_font(map, context, wanted)) {
    PangoFontDescription* got = pango_font_describe(font);
    if (const char* f = pango_font_description_get_family(got)) family = f;
    pango_font_description_free(got);
    g_object_unref(font);
  }
  pango_font_description_free(wanted);
  return family;
}

// Whether the system has a font of that family: one installed under the name, or
// one that stands in for it by the font configuration (Nimbus Sans for Helvetica).
// A name that only falls back to the default sans-serif font counts as unknown.
static bool FontFamilyExists(const std::string& name) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i)
    found = strcasecmp(pango_font_family_get_name(families[i]), name.c_str()) == 0;
  // Only the array is ours to free; the families belong to the font map, which is shared and not
  // released either.
  g_free(families);
  if (found) return true;
  PangoContext* context = pango_font_map_create_context(map);
  const std::string family = ResolvedFamily(map, context, name.c_str());
  found = !family.empty() && family != ResolvedFamily(map, context, "sans-serif");
  g_object_unref(context);
  return found;
}

void SlideshowFakeFontComboBox::SetFontByName(const std::string& name) {
  // A family the system does not have would show as some fallback font under the
  // stored name; the sample keeps its font instead.
  if (name.empty() || !FontFamilyExists(name)) return;
  // Starts from an empty description, so weight and style of the earlier font are gone; 18 points
  // become 18 * 1024 units.
  Pango::FontDescription d;
  d.set_family(name);
  d.set_size(m_pointSize * PANGO_SCALE);
  m_font = d.to_string();
  Apply();
}

void SlideshowFakeFontComboBox::SetFont(const std::string& description) {
  m_font = description;
  Apply();
}

void SlideshowFakeFontComboBox::Apply() {
  Pango::FontDescription d(m_font);
  auto css = Gtk::CssProvider::create();
  try {
    // load_from_data() throws on CSS it can't parse; the sample then keeps its look, while m_font
    // already holds the new font.
    css->load_from_data("textview { font-family: \"" + d.get_family() + "\"; font-size: " +
                        std::to_string(d.get_size() / PANGO_SCALE) + "pt; }");
    m_sample.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  } catch (const Glib::Error& e) {
    SKLog("SlideshowFakeFontComboBox: %s", e.what().c_str());
  }
}

uint32_t SlideshowFakeColorButton::GetColor() const {
  // The text tag is the only place the colour is kept, so before the first SetColor() there is
  // none and white is given.
  auto tag = m_sample.get_buffer()->get_tag_table()->lookup("caption-colour");
  if (!tag) return kSlideshowWhite;
  return FromRGBA(tag->property_foreground_rgba().get_value());
}

void SlideshowFakeColorButton::SetColor(uint32_t packed) {
  auto buffer = m_sample.get_buffer();
  auto tag = buffer->get_tag_table()->lookup("caption-colour");
  if (!tag) tag = buffer->create_tag("caption-colour");
  tag->property_foreground_rgba() = ToRGBA(packed);
  // A tag covers only the text present when it is applied, so the sample text has to be set first;
  // the SlideDialog constructor does that.
  buffer->apply_tag(tag, buffer->begin(), buffer->end());
}

// ---- Slide Show dialog ----

SlideDialog* SlideDialog::Current() { return s_slideDialog; }

SlideDialog::SlideDialog(CSKDoc* document, const std::vector<int32_t>& cells)
    : m_document(document), m_cells(cells), m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {
  m_window.set_title("Slide Show");
  m_window.set_modal(true);
  auto* grid = Gtk::manage(new Gtk::Grid);
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->set_border_width(12);
  int row = 0;
  Row(*grid, row++, nullptr, m_renderText);
  Row(*grid, row++, "Caption:", m_text);
  Row(*grid, row++, "Lines:", m_numLines);
  m_fontSample.get_buffer()->set_text("Caption");
  m_fontSample.set_editable(false);
  Row(*grid, row++, "Font:", m_fontSample);
  auto* fontButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  m_fontButton = Gtk::manage(new Gtk::Button("Font…"));
  m_colorButton = Gtk::manage(new Gtk::Button("Colour…"));
  fontButtons->pack_start(*m_fontButton);
  fontButtons->pack_start(*m_colorButton);
  Row(*grid, row++, nullptr, *fontButtons);
  Row(*grid, row++, nullptr, m_fade);
  m_fadeSpeed.set_range(100, 10000);
  m_fadeSpeed.set_digits(0);
  Row(*grid, row++, "Fade speed (ms):", m_fadeSpeed);
  Row(*grid, row++, "Fade colour:", m_fadeColor);
  // One group for both, so turning one on turns the other off.
  Gtk::RadioButton::Group group = m_waitKey.get_group();
  m_delayRadio.set_group(group);
  Row(*grid, row++, nullptr, m_waitKey);
  Row(*grid, row++, nullptr, m_delayRadio);
  Row(*grid, row++, "Seconds:", m_delaySeconds);
  Row(*grid, row++, nullptr, m_loop);
  Row(*grid, row++, nullptr, m_shuffle);
  Row(*grid, row++, nullptr, m_crop);
  Row(*grid, row++, nullptr, m_playSounds);
  auto* extras = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* variables = Gtk::manage(new Gtk::Button("Variables…"));
  variables->set_name("slideshowVariables");
  // The palette types into the field that has the focus; it must not take it.
  variables->set_can_focus(false);
  m_snapshotNative.set_name("slideshowSnapshots");
  m_snapshotNative.set_can_focus(false);
  extras->pack_start(m_snapshotNative, Gtk::PACK_SHRINK);
  extras->pack_start(*variables, Gtk::PACK_SHRINK);
  Row(*grid, row++, nullptr, *extras);
  m_window.get_content_area()->pack_start(*grid);
  m_window.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  m_window.add_button("Start", kStart)->set_name("slideshowStart");
  variables->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  m_snapshotMenuButton.Attach(SKNativeObject(&m_snapshotNative));
  m_snapshotMenuButton.SetSnapshotHandler(this, nullptr);
  m_snapshotMenuButton.SetSnapshotFolder(kSlideShowSnapshotFolder);
  m_snapshotMenuButton.m_snapshotID = 0;
  m_window.set_default_response(kStart);
  // set_active() emits toggled only when the state changes, so these handlers don't cover a load
  // that leaves the switches as they were; whoever calls ApplySettings() runs
  // UpdateControlStates() as well.
  for (Gtk::ToggleButton* b : {static_cast<Gtk::ToggleButton*>(&m_renderText), static_cast<Gtk::ToggleButton*>(&m_fade),
                               static_cast<Gtk::ToggleButton*>(&m_waitKey), static_cast<Gtk::ToggleButton*>(&m_delayRadio)})
    b->signal_toggled().connect([this] { UpdateControlStates(); });
  m_fontButton->signal_clicked().connect([this] { ChooseFont(); });
  m_colorButton->signal_clicked().connect([this] { ChooseColor(); });
  // Shows the contents only. The window itself stays hidden until RunSlideshow() shows it, which
  // the Option key start never does.
  m_window.get_content_area()->show_all();
  SKTheme::skinWindow(m_window);
  KeepFrame(m_window, m_placement);
  s_slideDialog = this;
}

SlideDialog::~SlideDialog() {
  if (s_slideDialog == this) s_slideDialog = nullptr;
}

void SlideDialog::ApplySettings(const SlideDialogSettings& s) {
  // A switch goes on only for exactly 1; any other stored value counts as off.
  m_renderText.set_active(s.renderText == 1);
  m_fade.set_active(s.fade == 1);
  m_loop.set_active(s.loop == 1);
  m_playSounds.set_active(s.playSounds == 1);
  m_crop.set_active(s.crop == 1);
  // GTK keeps one radio button of a group on, so switching off the active one does nothing by
  // itself. With waitKey 0 and delayRadio 1, the first call leaves an active m_waitKey on and the
  // second turns it off by turning m_delayRadio on.
  m_waitKey.set_active(s.waitKey == 1);
  m_delayRadio.set_active(s.delayRadio == 1);
  m_shuffle.set_active(s.shuffle == 1);
  m_text.set_text(s.text);
  m_numLines.set_text(s.numLines);
  // Must come before SetFontByName() below, which builds the new font from the size noted here.
  // With "24" and an installed family the sample gets 24 points; with an unknown family it keeps
  // its old font and size.
  m_fontBox.SetWindowText(s.fontSize);
  m_delaySeconds.set_text(s.delaySeconds);
  m_fadeSpeed.set_value(s.fadeSpeed);
  m_fontColor.SetColor(s.fontColor);
  m_fadeColor.set_rgba(ToRGBA(s.fadeColor));
  m_fontBox.SetFontByName(s.fontName);
}

SlideDialogSettings SlideDialog::CurrentSettings() {
  SlideDialogSettings s;
  s.renderText = m_renderText.get_active();
  s.fade = m_fade.get_active();
  s.loop = m_loop.get_active();
  s.playSounds = m_playSounds.get_active();
  s.crop = m_crop.get_active();
  s.waitKey = m_waitKey.get_active();
  s.delayRadio = m_delayRadio.get_active();
  s.shuffle = m_shuffle.get_active();
  s.text = m_text.get_text();
  s.numLines = m_numLines.get_text();
  // Size and name come from the sample's font. If a stored family isn't installed here, the sample
  // has kept another one, and the next save stores that.
  s.fontSize = m_fontBox.GetWindowText();
  s.delaySeconds = m_delaySeconds.get_text();
  s.fadeSpeed = static_cast<int>(m_fadeSpeed.get_value());
  s.fontColor = m_fontColor.GetColor();
  s.fadeColor = fade_color();
  s.fontName = m_fontBox.GetFontFamilyName();
  return s;
}

void SlideDialog::LoadPreferences() { ApplySettings(LoadSlideDialogSettings(*CPreferences::GetPreferences())); }

void SlideDialog::SavePreferences() { SaveSlideDialogSettings(*CPreferences::GetPreferences(), CurrentSettings()); }

bool SlideDialog::SaveSnapshot(XMLDocument& document, int) {
  WriteSlideShowSnapshot(document, CurrentSettings());
  return true;
}

bool SlideDialog::LoadSnapshot(XMLDocument& document, int) {
  // Groups whose switch the snapshot leaves off keep what the controls show.
  SlideDialogSettings s = CurrentSettings();
  // False leaves the controls alone, and the caller is told true either way.
  if (ReadSlideShowSnapshot(document, s)) {
    ApplySettings(s);
    UpdateControlStates();
  }
  return true;
}

void SlideDialog::UpdateControlStates() {
  const bool caption = m_renderText.get_active();
  m_text.set_sensitive(caption);
  m_numLines.set_sensitive(caption);
  m_fontSample.set_sensitive(caption);
  const bool fadeOn = m_fade.get_active();
  m_fadeSpeed.set_sensitive(fadeOn);
  m_fadeColor.set_sensitive(fadeOn);
  m_delaySeconds.set_sensitive(m_delayRadio.get_active());
  // The sound switch is hidden and disabled in every state, yet its value is still loaded and
  // saved, so a stored choice survives. The constructor's show_all() made it visible, hence the
  // hide() that follows.
  m_playSounds.set_sensitive(false);
  m_playSounds.hide();
}

void SlideDialog::ChooseFont() {
  Gtk::FontChooserDialog chooser("Caption Font", m_window);
  chooser.set_font(m_fontBox.FontDescription());
  // run() turns a main loop of its own until there is an answer, and only OK changes the sample. A
  // font from this list skips the existence check that SetFontByName() makes.
  if (chooser.run() == Gtk::RESPONSE_OK) m_fontBox.SetFont(chooser.get_font());
}

void SlideDialog::ChooseColor() {
  Gtk::ColorChooserDialog chooser("Caption Colour", m_window);
  chooser.set_rgba(ToRGBA(m_fontColor.GetColor()));
  if (chooser.run() == Gtk::RESPONSE_OK) m_fontColor.SetColor(FromRGBA(chooser.get_rgba()));
}

uint32_t SlideDialog::fade_color() { return FromRGBA(m_fadeColor.get_rgba()); }
int SlideDialog::num_lines() { return SlideshowNumLines(m_numLines.get_text()); }
int SlideDialog::font_size() { return SlideshowFontSize(m_fontBox.GetWindowText()); }
float SlideDialog::delay_seconds() { return SlideshowDelaySeconds(m_delaySeconds.get_text()); }

// i is a place in the show, m_cells[i] the document's cell. With cells 4, 7, 9 shuffled to 9, 4,
// 7, slide 0 is cell 9. This accessor and the ones below don't check i, so it must lie in 0 to
// count() - 1.
bool SlideDialog::is_selected(int i) { return SKDoc_ItemSelection(m_document, static_cast<uint32_t>(m_cells[i])) != 0; }
void SlideDialog::set_selected(int i, bool s) { SKDoc_SetItemSelection(m_document, static_cast<uint32_t>(m_cells[i]), s); }
bool SlideDialog::tag(int i) { return SKDoc_ItemTag(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i])); }
void SlideDialog::set_tag(int i, bool t) { SKDoc_SetItemTag(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i]), t); }
short SlideDialog::color_class(int i) {
  return SKDoc_ItemColorClass(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i]));
}
void SlideDialog::set_color_class(int i, short v) {
  SKDoc_SetItemColorClass(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i]), v);
}
short SlideDialog::rating(int i) { return SKDoc_ItemRating(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i])); }
void SlideDialog::set_rating(int i, short v) {
  SKDoc_SetItemRating(&m_prefs, m_document, static_cast<uint32_t>(m_cells[i]), v, true);
}

// Shared by preload() and load(), so both ask for a picture with the same options. The two out
// pointers go straight on to LoadSlideshowBitmap(); preload() passes null for both.
KIVBitmapBasePtr SlideDialog::LoadItemBitmap(int i, int width, int height, int profileID, bool* cropApplied,
                                             int* longSide) {
  const uint32_t cell = static_cast<uint32_t>(m_cells[i]);
  const bool highQuality = SKDoc_ItemRenderRequestsHighQuality(&m_prefs, m_document, cell);
  return LoadSlideshowBitmap(&m_prefs, width, height, profileID, static_cast<int>(cell), apply_crop(), highQuality,
                             SKDoc_CachedImageAt(m_document, cell), cropApplied, longSide);
}

void SlideDialog::preload(int i, int width, int height, int profileID) {
  // Only the loading matters here, and the bitmap is dropped. An index off either end does
  // nothing, so a caller may ask for the neighbour of the first or last slide.
  if (i >= 0 && i < count()) LoadItemBitmap(i, width, height, profileID, nullptr, nullptr);
}

KIVBitmapBasePtr SlideDialog::load(int i, int width, int height, int profileID, int*) {
  if (i < 0 || i >= count()) return {};
  bool cropApplied = false;
  int longSide = 0;
  KIVBitmapBasePtr bitmap = LoadItemBitmap(i, width, height, profileID, &cropApplied, &longSide);
  if (!bitmap) return {};
  // A bitmap that isn't a placeholder is taken only if one side equals the long side the loader
  // reported. With 1920, both 1920 x 1280 and 1280 x 1920 pass, while 960 x 640 gives an empty
  // result.
  if ((bitmap->flags & kSlideshowBitmapIsPlaceholder) || bitmap->width == longSide || bitmap->height == longSide)
    return bitmap;
  return {};
}

std::string SlideDialog::caption(int i, const std::string& textTemplate) {
  std::string result = textTemplate;
  const uint32_t cell = static_cast<uint32_t>(m_cells[i]);
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
  // Without image info or a record the caption is the template itself, its variables unexpanded.
  // Both returns come before there is a record to dispose of.
  if (!info) return result;
  IPTCRec* record = IPTCNewRecord();
  if (!record) return result;
  SKDoc_LoadItemIntoIPTCRec(&m_prefs, m_document, cell, record);
  int position = 1, total = 0;
  SlideshowCaptionCounts(count(), i, [this](int j) { return is_selected(j); }, &position, &total);
  // The global sequence is shared state, and the expansion below gets this same object, so total
  // and index have to be set first for each caption.
  CSequence::SetTotal(CSequence::GetGlobal(), static_cast<uint32_t>(total));
  CSequence::SetIndex(CSequence::GetGlobal(), static_cast<uint32_t>(position));
  ExpandVariablesForImage(&m_prefs, CSequence::GetGlobal(), info.get(), record, false, false, false, false, nullptr,
                          false, result);
  IPTCDisposeRecord(&record);
  return result;
}

void SlideDialog::OnBnClickedStart() {
  SavePreferences();
  // Done on the cell list before the engine starts, so a slide number keeps its cell for the whole
  // show.
  if (shuffle()) ShuffleIndexes(m_cells, &StandardRandom);
  m_window.hide();
  m_window.response(Gtk::RESPONSE_NONE);
  // The dialog is destroyed soon after this returns, so the engine must be done with it by then.
  RunSlideshowEngine(ClutterSlideshowEngine(), *this, *this);
}

void SlideDialog::RunSlideshow(CSKDoc* document, const std::vector<int32_t>& cells) {
  try {
    SKDoc_PauseSpotlightSearchQuery(document);
    {
      // The inner block destroys the dialog before the search query resumes.
      SlideDialog dialog(document, cells);
      dialog.LoadPreferences();
      dialog.UpdateControlStates();
      if (AppUtils::IsOptionKeyDown()) {
        dialog.OnBnClickedStart();
      } else {
        dialog.window().show();
        // Cancel, Escape or closing the window gives another value, and the settings aren't saved.
        if (dialog.window().run() == kStart) dialog.OnBnClickedStart();
      }
    }
    SKDoc_ResumeSpotlightSearchQuery(document);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in SlideDialog::RunSlideshow: %s", e.what());
  }
}

// ---- Photo displayer ----

PhotoDisplayerDialog* PhotoDisplayerDialog::Current() { return s_displayer; }

// The lambda uses m_prefs, which is listed after m_source, and the crop switch, so the source may
// only keep it here and must call it later.
PhotoDisplayerDialog::PhotoDisplayerDialog()
    : m_source(&GetTimeSeconds,
               [this](WatchedFile& file, const std::string& folder, int width, int height, int profileID,
                      int* longSide) -> KIVBitmapBasePtr {
                 // Made at the first load of a file and kept in its WatchedFile, so later loads
                 // reuse the same image object.
                 if (!file.imageItem)
                   file.imageItem = std::make_shared<CCachedImage>(file.fileName, folder, file.typeCode, 0);
                 bool cropApplied = false;
                 // A watched file has no document cell, so 0 stands where LoadItemBitmap() passes
                 // one, and high quality is off.
                 return LoadSlideshowBitmap(&m_prefs, width, height, profileID, 0, apply_crop(), false,
                                            file.imageItem.get(), &cropApplied, longSide);
               }),
      m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {
  m_window.set_title("Photo Displayer");
  m_window.set_modal(true);
  auto* grid = Gtk::manage(new Gtk::Grid);
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->set_border_width(12);
  int row = 0;
  auto* choose = Gtk::manage(new Gtk::Button("Choose Folder…"));
  Row(*grid, row++, "Folder:", m_folder);
  Row(*grid, row++, nullptr, *choose);
  Row(*grid, row++, nullptr, m_fade);
  m_fadeSpeed.set_range(100, 10000);
  m_fadeSpeed.set_digits(0);
  Row(*grid, row++, "Fade speed (ms):", m_fadeSpeed);
  Row(*grid, row++, "Fade colour:", m_fadeColor);
  Row(*grid, row++, "Delay (seconds):", m_delaySeconds);
  Row(*grid, row++, nullptr, m_crop);
  Row(*grid, row++, nullptr, m_redisplay);
  // Attached by hand because the label is a member that UpdateControlStates() greys together with
  // its field; row moves on only after the second call, which puts both on one line.
  grid->attach(m_redisplayLabel, 0, row);
  grid->attach(m_redisplaySeconds, 1, row++);
  Row(*grid, row++, nullptr, m_shuffle);
  auto* restart = Gtk::manage(new Gtk::Button("Restart from First Photo"));
  Row(*grid, row++, nullptr, *restart);
  m_snapshotNative.set_name("displayerSnapshots");
  m_snapshotNative.set_can_focus(false);
  m_snapshotNative.set_halign(Gtk::ALIGN_START);
  Row(*grid, row++, nullptr, m_snapshotNative);
  choose->set_name("displayerChooseFolder");
  m_folder.set_name("displayerFolder");
  m_window.get_content_area()->pack_start(*grid);
  m_window.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  m_start = m_window.add_button("Start", kStart);
  m_start->set_name("displayerStart");
  m_window.set_default_response(kStart);
  choose->signal_clicked().connect([this] { ChooseDisplayFolder(); });
  restart->signal_clicked().connect([this] { RestartFromFirstPhoto(); });
  m_fade.signal_toggled().connect([this] { UpdateControlStates(); });
  m_redisplay.signal_toggled().connect([this] { UpdateControlStates(); });
  m_snapshotMenuButton.Attach(SKNativeObject(&m_snapshotNative));
  m_snapshotMenuButton.SetSnapshotHandler(this, nullptr);
  m_snapshotMenuButton.SetSnapshotFolder(kPhotoDisplayerSnapshotFolder);
  m_snapshotMenuButton.m_snapshotID = 0;
  m_window.get_content_area()->show_all();
  SKTheme::skinWindow(m_window);
  KeepFrame(m_window, m_placement);
  s_displayer = this;
}

PhotoDisplayerDialog::~PhotoDisplayerDialog() {
  if (s_displayer == this) s_displayer = nullptr;
}

void PhotoDisplayerDialog::LoadPreferences() { ApplySettings(LoadPhotoDisplayerSettings(*CPreferences::GetPreferences())); }

void PhotoDisplayerDialog::ApplySettings(const PhotoDisplayerSettings& s) {
  // An empty folder goes in as it is; UpdateControlStates() has to follow to show the prompt and
  // set the Start button.
  m_folder.set_text(s.folder);
  m_fade.set_active(s.fade == 1);
  m_crop.set_active(s.crop == 1);
  m_delaySeconds.set_text(s.delaySeconds);
  m_fadeSpeed.set_value(s.fadeSpeed);
  m_fadeColor.set_rgba(ToRGBA(s.fadeColor));
  m_redisplay.set_active(s.redisplay == 1);
  m_redisplaySeconds.set_text(s.redisplaySeconds);
  m_shuffle.set_active(s.shuffle == 1);
}

void PhotoDisplayerDialog::SavePreferences() { SavePhotoDisplayerSettings(*CPreferences::GetPreferences(), CurrentSettings()); }

PhotoDisplayerSettings PhotoDisplayerDialog::CurrentSettings() {
  PhotoDisplayerSettings s;
  s.folder = m_folder.get_text();
  s.fade = m_fade.get_active();
  s.crop = m_crop.get_active();
  s.delaySeconds = m_delaySeconds.get_text();
  s.fadeSpeed = static_cast<int>(m_fadeSpeed.get_value());
  s.fadeColor = fade_color();
  s.redisplay = m_redisplay.get_active();
  s.redisplaySeconds = m_redisplaySeconds.get_text();
  s.shuffle = m_shuffle.get_active();
  return s;
}

bool PhotoDisplayerDialog::WriteSnapshot(XMLDocument& document) {
  WritePhotoDisplayerSnapshot(document, CurrentSettings());
  return true;
}

bool PhotoDisplayerDialog::ReadSnapshot(XMLDocument& document) {
  // Settings whose switch the snapshot leaves off keep what the controls show.
  PhotoDisplayerSettings s = CurrentSettings();
  if (ReadPhotoDisplayerSnapshot(document, s)) {
    ApplySettings(s);
    UpdateControlStates();
  }
  return true;
}

void PhotoDisplayerDialog::UpdateControlStates() {
  m_fadeSpeed.set_sensitive(m_fade.get_active());
  m_fadeColor.set_sensitive(m_fade.get_active());
  const bool redisplay = m_redisplay.get_active();
  m_redisplaySeconds.set_sensitive(redisplay);
  m_redisplayLabel.set_sensitive(redisplay);
  m_shuffle.set_sensitive(redisplay);
  const std::string folder = m_folder.get_text();
  // The prompt is put into the field itself, so other readers have to treat that text as no
  // folder. The test below uses the copy taken before, so an empty field also turns Start off.
  if (folder.empty()) m_folder.set_text(kChooseFolderText);
  if (m_start) m_start->set_sensitive(!folder.empty() && folder != kChooseFolderText);
}

void PhotoDisplayerDialog::ChooseDisplayFolder() {
  std::string path = m_folder.get_text();
  // On false the folder stays as it was. After a choice the states are worked out again, since
  // that can turn Start on.
  if (!DiskUtils::ChooseFolder(path, "Choose display photos folder:", kDisplayFolderChooserKey, true)) return;
  m_folder.set_text(path);
  UpdateControlStates();
}

void PhotoDisplayerDialog::RestartFromFirstPhoto() {
  const std::string folder = m_folder.get_text();
  if (folder.empty() || folder == kChooseFolderText) return;
  DeleteResumeFile(folder);
}

uint32_t PhotoDisplayerDialog::fade_color() { return FromRGBA(m_fadeColor.get_rgba()); }
float PhotoDisplayerDialog::delay_seconds() { return SlideshowDelaySeconds(m_delaySeconds.get_text()); }

KIVBitmapBasePtr PhotoDisplayerDialog::load(int i, int width, int height, int profileID, int* reportedIndex) {
  // Filled from the controls at each load, as the source keeps no link to the dialog's switches.
  PhotoDisplayerSource::Settings settings;
  settings.redisplay = m_redisplay.get_active();
  settings.redisplaySeconds = SlideshowWholeSeconds(m_redisplaySeconds.get_text());
  settings.shuffle = m_shuffle.get_active();
  KIVBitmapBasePtr bitmap = m_source.load(i, width, height, profileID, reportedIndex, settings);
  if (!m_source.folderExists() && !m_folderGone) {
    // The flag lets the abort go out once, however many loads follow, and tells StartShow()
    // afterwards why the show ended.
    m_folderGone = true;
    AbortRunningSlideshow();
  }
  return bitmap;
}

void PhotoDisplayerDialog::StartShow() {
  SavePreferences();
  m_window.hide();
  // The source has to be given its folder before the engine asks for the first picture.
  m_source.PrepareFolder(m_folder.get_text());
  m_window.response(Gtk::RESPONSE_NONE);
  RunSlideshowEngine(ClutterSlideshowEngine(), *this, *this);
  // The message waits for the engine to return, so it isn't put up from inside a load.
  if (m_folderGone)
    AppUtils::MessageBox("The display folder is no longer there; the Photo Displayer has stopped.", MB_OK, 0);
}

void PhotoDisplayerDialog::RunPhotoDisplayer() {
  try {
    PhotoDisplayerDialog dialog;
    dialog.LoadPreferences();
    dialog.UpdateControlStates();
    if (AppUtils::IsOptionKeyDown()) {
      // The same start as the button's, but the window is never shown, so KeepFrame() leaves the
      // saved frame alone.
      dialog.StartShow();
      return;
    }
    dialog.window().show();
    // With a folder chosen, Return starts.
    if (dialog.m_start && dialog.m_start->is_sensitive()) dialog.m_start->grab_focus();
    if (dialog.window().run() == kStart) dialog.StartShow();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in PhotoDisplayerDialog::RunPhotoDisplayer: %s", e.what());
  }
}
