/*
 * Builds the IPTC and XMP controls into a grid the caller owns and moves one settings record
 * between them and the stored preferences. Load fills a record and Put shows it; Store gathers a
 * record with Get and applies it, so edits, presets and a reset touch just the controls until
 * Store runs. While the shared adjusting flag is true, the handlers that test it return at once,
 * which lets code set controls without setting off the rules meant for the user. AdjustControls
 * then settles what depends on several controls: the last raw read source and the raw writing
 * options.
 */
#include "Source_GTK/Preferences/PreferencesIPTCPane.h"

#include <gtkmm/button.h>

#include <algorithm>

#include "Metadata/IPTCEncodings.h"
#include "Settings/PreferencePresets.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Source_GTK/Framework/AfxMessageBox.h"

namespace {

const char* SourceName(int tag) {
  switch (tag) {
    case 1: return "Read embedded IPTC";
    case 2: return "Read embedded XMP";
    default: return "Read XMP sidecar file";
  }
}

// Gives 0 both for no selection and for an entry appended without an id, so 0 alone does not prove
// a choice. The ids must be numeric, as Combo makes them, because std::stoi throws on other text.
int TagOf(Gtk::ComboBoxText& combo) {
  const Glib::ustring id = combo.get_active_id();
  return id.empty() ? 0 : std::stoi(id.raw());
}

// Falls back to the first entry when no id matches: a stored read order of 0 has no entry among
// the sources 1 to 3, so it shows as source 1.
void SelectTag(Gtk::ComboBoxText& combo, int tag) {
  if (!combo.set_active_id(std::to_string(tag))) combo.set_active(0);
}

}  // namespace

PreferencesIPTCPane::PreferencesIPTCPane(Gtk::Grid& g) : grid(g) {
  std::vector<std::pair<const char*, int>> none;
  // These entries get no ids, so the pop-up is read by row and not with TagOf. Row 0 is encoding 1
  // and row 4 is encoding 5; Get adds the one and Put takes it off.
  encoding = &Combo("DefaultIPTCReadEncoding", "IPTC text encoding", none);
  // Entry 0 is UTF-8, offered through the check box instead.
  for (int i = 1; i < IPTCGetEncodingCount(); ++i) encoding->append(IPTCGetEncodingDisplayName(i));
  writeUnicode = &Check("DefaultIPTCWriteEncoding", "Write IPTC text as Unicode");
  iptcBeforeXMP = &Combo("IPTCXMP_StandardIPTCBeforeXMP", "JPEG and TIFF files",
                         {{"Read XMP before standard IPTC", 0}, {"Read standard IPTC before XMP", 1}});
  const std::vector<std::pair<const char*, int>> sources = {
      {SourceName(1), 1}, {SourceName(2), 2}, {SourceName(3), 3}};
  order1 = &Combo("IPTCXMP_RawReadOrder1", "RAW files: first", sources);
  order2 = &Combo("IPTCXMP_RawReadOrder2", "then", sources);
  auto third = std::make_unique<Gtk::Label>("");
  order3 = third.get();
  order3->set_name("IPTCXMP_RawReadOrder3");
  order3->set_xalign(0);
  auto thirdLabel = std::make_unique<Gtk::Label>("and last");
  thirdLabel->set_xalign(0);
  grid.attach(*thirdLabel, 0, line, 1, 1);
  grid.attach(*order3, 1, line++, 1, 1);
  // Moving the unique_ptr does not move the widget, so order3 stays valid for as long as keep
  // holds it.
  keep.push_back(std::move(third));
  keep.push_back(std::move(thirdLabel));
  order1->signal_changed().connect([this] { OrderChanged(*order1, *order2); });
  order2->signal_changed().connect([this] { OrderChanged(*order2, *order1); });
  writeIPTC = &Check("IPTCXMP_StandardAddIPTC", "Write standard IPTC");
  allowRaw = &Check("AllowRawModification", "Allow RAW files to be modified for metadata");
  embed = &Check("IPTCXMP_RawAddXMP", "Embed metadata in RAW files");
  embedKind = &Combo("IPTCXMP_RawAddIPTC", "Embed", {{"IPTC and XMP", 0}, {"XMP only", 1}});
  sidecar = &Check("IPTCXMP_RawAddXMPSidecar", "Write XMP sidecar files for RAW files");
  allowRaw->signal_toggled().connect([this] {
    if (!adjusting) AdjustControls();
  });
  // Switching embedding off switches sidecars on, and the sidecar handler does the reverse, so raw
  // metadata keeps at least one place to go.
  embed->signal_toggled().connect([this] {
    if (adjusting) return;
    if (!embed->get_active()) sidecar->set_active(true);
    AdjustControls();
  });
  sidecar->signal_toggled().connect([this] {
    if (adjusting) return;
    if (!sidecar->get_active()) embed->set_active(true);
    AdjustControls();
  });
  lineEndings = &Combo("IPTCLineEndings", "Line endings",
                       {{"Carriage return (CR)", 0}, {"Line feed (LF)", 1}, {"CR and LF", 2}});
  multipleRecords = &Combo("ReadFirstIPTCRecordIfMultiple", "Files with several IPTC records",
                           {{"Read the last record", 0}, {"Read the first record", 1}});
  // The adjusting test keeps the message away while Put fills the pop-up on load, preset or reset;
  // a change by the user shows it.
  multipleRecords->signal_changed().connect([this] {
    if (adjusting) return;
    GetAfxMessageBoxSeam().AfxMessageBox("Changes will take effect when Skarda is relaunched.", MB_OK, 0);
  });
  rawPlusJpeg = &Combo("RawPlusJpegMetadataHandling", "RAW+JPEG metadata",
                       {{"Each file keeps its own", 0}, {"The RAW file's companion holds it", 1}});
  spellCheck = &Check("IPTCSpellCheckCaption", "Check the spelling of captions");
  todaysDate = &Check("IPTCAlwaysUseTodaysDate", "Always use today's date in the Stationery Pad");
  structuredKeywords = &Check("IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly",
                              "Structured keywords only into the hierarchical XMP field");
  separator = &Combo("IPTCFieldSeparator", "Repeating field separator", {{"Comma", 0}, {"Semicolon", 1}});
  dateFormat = &Combo("IPTCInfoDateFormat", "IPTC Info date and time",
                      {{"Date only", 0}, {"Date and time", 1}, {"Date, time and zone", 2}, {"As stored", 3}});
  // The heading carries tag -1 so that it can't be mistaken for preset 0.
  std::vector<std::pair<const char*, int>> presetItems = {{"Presets", -1}};
  // Static because the handler below uses the names, without capturing them, long after the
  // constructor has returned.
  static const std::vector<std::string> names = BuiltInPresetNames();
  for (size_t i = 0; i < names.size(); ++i) presetItems.emplace_back(names[i].c_str(), static_cast<int>(i));
  presets = &Combo("IPTCXMPPresets", "", presetItems);
  // Selected before the handler is connected, so building the pane applies nothing.
  presets->set_active(0);
  presets->signal_changed().connect([this] {
    const int index = TagOf(*presets);
    if (index < 0) return;
    IPTCXMPSettings settings;
    if (BuiltInPreset(names[static_cast<size_t>(index)], settings)) {
      Put(settings);
      AdjustControls();
    }
    // Returns the pop-up to its heading so the same preset can be picked again. This fires the
    // handler once more, which stops at the negative tag.
    presets->set_active(0);
  });
  // The saved and built-in presets behind the lightning button beside the pop-up.
  auto lightning = std::make_unique<Gtk::Button>("Presets");
  lightning->set_name("IPTCXMPSnapshots");
  lightning->set_halign(Gtk::ALIGN_START);
  // Combo has already advanced line, so line - 1 is the row of the preset pop-up.
  grid.attach(*lightning, 2, line - 1, 1, 1);
  // Members are destroyed in reverse order of declaration, so snapshots goes before this handler
  // and before the button in keep, both of which it was handed as plain pointers.
  snapshotHandler = std::make_unique<IPTCSnapshotHandler>(*this);
  snapshots.Attach(SKNativeObject(lightning.get()));
  snapshots.SetSnapshotHandler(snapshotHandler.get(), nullptr);
  snapshots.m_snapshotID = 0;
  snapshots.SetSnapshotFolder(kIPTCXMPPresetFolder);
  keep.push_back(std::move(lightning));
  auto reset = std::make_unique<Gtk::Button>("Reset to Defaults");
  reset->set_halign(Gtk::ALIGN_START);
  reset->signal_clicked().connect([this] { ResetDefaults(); });
  grid.attach(*reset, 1, line++, 1, 1);
  keep.push_back(std::move(reset));
}

// Each item's tag becomes its id as text, which is what TagOf and SelectTag work with. Nothing is
// selected yet, so the active row is -1 until Put or the constructor picks one. The reference
// stays good while keep owns the widget.
Gtk::ComboBoxText& PreferencesIPTCPane::Combo(const char* key, const char* label,
                                              std::vector<std::pair<const char*, int>> items) {
  auto title = std::make_unique<Gtk::Label>(label);
  title->set_xalign(0);
  auto combo = std::make_unique<Gtk::ComboBoxText>();
  combo->set_name(key);
  for (const auto& [text, tag] : items) combo->append(std::to_string(tag), text);
  grid.attach(*title, 0, line, 1, 1);
  grid.attach(*combo, 1, line++, 1, 1);
  Gtk::ComboBoxText& out = *combo;
  keep.push_back(std::move(title));
  keep.push_back(std::move(combo));
  return out;
}

Gtk::CheckButton& PreferencesIPTCPane::Check(const char* key, const char* label) {
  auto check = std::make_unique<Gtk::CheckButton>(label);
  check->set_name(key);
  grid.attach(*check, 1, line++, 1, 1);
  Gtk::CheckButton& out = *check;
  keep.push_back(std::move(check));
  return out;
}

// The two pop-ups never name the same source.
void PreferencesIPTCPane::OrderChanged(Gtk::ComboBoxText& changed, Gtk::ComboBoxText& other) {
  if (adjusting) return;
  const int tag = TagOf(changed);
  if (tag == TagOf(other)) {
    adjusting = true;
    // The other pop-up gives way: with 3 then 2, choosing 2 as the first moves the second to 1,
    // which leaves 3 for last. The flag keeps that change from running this method again.
    SelectTag(other, tag == 1 ? 2 : tag == 2 ? 1 : 2);
    adjusting = false;
  }
  AdjustControls();
}

void PreferencesIPTCPane::Load() {
  IPTCXMPSettings settings;
  FillIPTCXMPSettings(settings);
  Put(settings);
}

void PreferencesIPTCPane::Store() {
  IPTCXMPSettings settings;
  Get(settings);
  ApplyIPTCXMPSettings(settings);
}

void PreferencesIPTCPane::Get(IPTCXMPSettings& s) {
  s.readEncoding = IPTCGetEncodingName(encoding->get_active_row_number() + 1);
  // Without the Unicode box, text is written in the encoding it is read in; there is no separate
  // choice.
  s.writeEncoding = writeUnicode->get_active() ? IPTCGetEncodingName(0) : s.readEncoding;
  s.iptcBeforeXMP = TagOf(*iptcBeforeXMP) > 0;
  s.rawReadOrder1 = static_cast<uint32_t>(TagOf(*order1));
  s.rawReadOrder2 = static_cast<uint32_t>(TagOf(*order2));
  s.rawReadOrder3 = 3;
  // Worked out from the two pop-ups and not from the label: 3 and 2 give 1. Two choices can't use
  // up three values, so the loop finds one each time.
  for (uint32_t v = 1; v <= 3; ++v)
    if (v != s.rawReadOrder1 && v != s.rawReadOrder2) {
      s.rawReadOrder3 = v;
      break;
    }
  s.addIPTC = writeIPTC->get_active();
  s.addEmbeddedXMP = 1;
  s.allowRawModification = allowRaw->get_active();
  s.rawAddIPTC = s.rawAddXMP = 0;
  // Embedding counts just when raw files may be modified. "IPTC and XMP" sets both fields, "XMP
  // only" sets rawAddXMP alone.
  if (s.allowRawModification && embed->get_active()) {
    s.rawAddXMP = 1;
    s.rawAddIPTC = TagOf(*embedKind) == 0;
  }
  s.rawDontUpdateEmbedded = !s.allowRawModification;
  s.rawAddXMPSidecar = sidecar->get_active();
  s.rawUpdateSidecarIfIPTC = 0;
  // With no selection the row is -1, which would turn into a huge unsigned value; max makes it 0.
  s.lineEndings = static_cast<uint32_t>(std::max(0, lineEndings->get_active_row_number()));
  s.readFirstRecordIfSeveral = TagOf(*multipleRecords) > 0;
  s.rawPlusJpegMetadataHandling = static_cast<uint32_t>(std::max(0, rawPlusJpeg->get_active_row_number()));
  s.spellCheckCaption = spellCheck->get_active();
  s.alwaysUseTodaysDate = todaysDate->get_active();
  s.structuredKeywordsToHierarchicalFieldOnly = structuredKeywords->get_active();
  // Stored as a character code, 44 for the comma row and 59 otherwise.
  s.fieldSeparator = separator->get_active_row_number() == 0 ? 44 : 59;
  s.dateFormat = static_cast<uint32_t>(std::max(0, dateFormat->get_active_row_number()));
}

// Shows a record with the guarded handlers silenced, restoring the flag's earlier value so that
// calls can nest. It blanks order3 and leaves the raw controls' sensitivity alone, so
// AdjustControls has to follow, as after a preset or a reset.
void PreferencesIPTCPane::Put(const IPTCXMPSettings& s) {
  const bool was = adjusting;
  adjusting = true;
  const int index = IPTCFindEncoding(s.readEncoding);
  // Encoding 0 has no row here, so it falls to row 0 along with a negative index; index 5 picks
  // row 4.
  encoding->set_active(index >= 1 ? index - 1 : 0);
  writeUnicode->set_active(s.writeEncoding == IPTCGetEncodingName(0));
  SelectTag(*iptcBeforeXMP, s.iptcBeforeXMP ? 1 : 0);
  SelectTag(*order1, static_cast<int>(s.rawReadOrder1));
  SelectTag(*order2, static_cast<int>(s.rawReadOrder2));
  order3->set_text("");
  writeIPTC->set_active(s.addIPTC != 0);
  allowRaw->set_active(s.allowRawModification != 0);
  if (!s.allowRawModification || (!s.rawAddIPTC && !s.rawAddXMP)) {
    embed->set_active(false);
  } else {
    embed->set_active(true);
    SelectTag(*embedKind, s.rawAddIPTC && s.rawAddXMP ? 0 : 1);
  }
  // The branch without embedding picks no kind, so on a first fill the pop-up would still be blank
  // when the user turns embedding on.
  if (embedKind->get_active_row_number() < 0) embedKind->set_active(0);
  sidecar->set_active(s.rawAddXMPSidecar != 0);
  // Row numbers equal the stored values here, and min holds them to the last row: a stored 7 shows
  // as row 2.
  lineEndings->set_active(static_cast<int>(std::min<uint32_t>(s.lineEndings, 2)));
  SelectTag(*multipleRecords, s.readFirstRecordIfSeveral ? 1 : 0);
  rawPlusJpeg->set_active(static_cast<int>(std::min<uint32_t>(s.rawPlusJpegMetadataHandling, 1)));
  spellCheck->set_active(s.spellCheckCaption != 0);
  todaysDate->set_active(s.alwaysUseTodaysDate != 0);
  structuredKeywords->set_active(s.structuredKeywordsToHierarchicalFieldOnly != 0);
  separator->set_active(s.fieldSeparator == 44 ? 0 : 1);
  dateFormat->set_active(static_cast<int>(std::min<uint32_t>(s.dateFormat, 3)));
  adjusting = was;
}

void PreferencesIPTCPane::AdjustControls() {
  const bool was = adjusting;
  adjusting = true;
  // Slot 0 is unused so that tags 1 to 3 index directly. Orders 3 and 2 leave 1, shown as "Read
  // embedded IPTC".
  bool used[4] = {};
  const int t1 = TagOf(*order1), t2 = TagOf(*order2);
  if (t1 >= 1 && t1 <= 3) used[t1] = true;
  if (t2 >= 1 && t2 <= 3) used[t2] = true;
  int left = 3;
  for (int v = 1; v <= 3; ++v)
    if (!used[v]) {
      left = v;
      break;
    }
  order3->set_text(SourceName(left));
  if (allowRaw->get_active()) {
    embed->set_sensitive(true);
    sidecar->set_sensitive(true);
    embedKind->show();
    // Repeats the handlers' rule, since they were silent if Put has just cleared both boxes.
    if (!sidecar->get_active()) embed->set_active(true);
  } else {
    // With raw files locked, sidecars are the one way left, so that box is ticked and can't be
    // cleared. Allowing modification again leaves embedding off until the user turns it on.
    embedKind->hide();
    embed->set_active(false);
    embed->set_sensitive(false);
    sidecar->set_active(true);
    sidecar->set_sensitive(false);
  }
  adjusting = was;
}

void PreferencesIPTCPane::ResetDefaults() {
  IPTCXMPSettings s;
  s.readEncoding = "MACROMAN";
  // Taken from the box as it stands, so a reset keeps the user's Unicode choice.
  s.writeEncoding = writeUnicode->get_active() ? IPTCGetEncodingName(0) : s.readEncoding;
  s.rawReadOrder1 = 3;
  s.rawReadOrder2 = 2;
  s.addIPTC = s.allowRawModification = s.rawAddXMPSidecar = s.spellCheckCaption = 1;
  s.readFirstRecordIfSeveral = 1;
  s.fieldSeparator = 44;
  Put(s);
  // Put may leave the embed kind as it was, so the reset selects the first entry itself.
  embedKind->set_active(0);
  AdjustControls();
}

// The constructor uses a name's position in this list as its tag and looks the preset up again by
// that name.
std::vector<std::string> PreferencesIPTCPane::BuiltInPresetNames() { return BuiltInIPTCXMPPresetNames(); }

bool PreferencesIPTCPane::BuiltInPreset(const std::string& name, IPTCXMPSettings& settings) {
  return BuiltInIPTCXMPPreset(name, settings);
}
