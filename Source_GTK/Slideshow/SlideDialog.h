// The Slide Show dialog over the selected photos of a contact sheet, and the
// photo displayer over a watched folder. Each is its own source of photos and
// settings for the engine; the marks set during a show go straight into the
// document. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/textview.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Records/KIVPrefs.h"
#include "Slideshow/PhotoDisplayerFolder.h"
#include "Slideshow/Slideshow.h"
#include "Slideshow/SlideshowSettings.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class CSKDoc;

// The caption font of the font sample: the size as window text, the family by name.
class SlideshowFakeFontComboBox {
 public:
  // The text view is kept by reference and has to outlive this object; in SlideDialog it does,
  // because m_fontSample is declared above m_fontBox.
  explicit SlideshowFakeFontComboBox(Gtk::TextView& sample) : m_sample(sample) {}
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  std::string GetFontFamilyName() const;
  void SetFontByName(const std::string& name);
  // The font the font panel chose.
  void SetFont(const std::string& description);
  std::string FontDescription() const { return m_font; }

 private:
  void Apply();
  Gtk::TextView& m_sample;
  // Starts in step with m_font below, which names the same size 12, so a new default has to change
  // both.
  int m_pointSize = 12;
  std::string m_font = "Sans 12";
};

// The caption colour of the font sample as a packed colour.
class SlideshowFakeColorButton {
 public:
  // Bound to the same kind of sample view as the font box, with the same lifetime rule. No colour
  // is stored beside the reference, so the view is the only state this object has.
  explicit SlideshowFakeColorButton(Gtk::TextView& sample) : m_sample(sample) {}
  uint32_t GetColor() const;
  void SetColor(uint32_t packed);

 private:
  Gtk::TextView& m_sample;
};

// The dialog passes as photo source and as settings at once, so both must live as long as a show
// uses them. The settings getters defined here read the widgets at the moment of the call and keep
// no copy; a show therefore sees a control's present state, not the state at its start.
class SlideDialog : public SnapshotMenuHandler, public SlideshowData, public SlideshowParams {
 public:
  SlideDialog(CSKDoc* document, const std::vector<int32_t>& cells);
  ~SlideDialog() override;
  // The command's entry: dialog, or with Alt held the show at once.
  static void RunSlideshow(CSKDoc* document, const std::vector<int32_t>& cells);
  // The open dialog (tests), or null.
  static SlideDialog* Current();

  // The window belongs to the dialog object, so the reference ends with it.
  Gtk::Dialog& window() { return m_window; }
  void OnBnClickedStart();
  void LoadPreferences();
  void SavePreferences();
  void UpdateControlStates();
  // The controls' settings, and setting the controls from them.
  SlideDialogSettings CurrentSettings();
  void ApplySettings(const SlideDialogSettings& settings);
  CSnapshotMenuButton& SnapshotButton() { return m_snapshotMenuButton; }

  // SnapshotMenuHandler
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  // The snapshot title has no field of its own: it is the window's title, read and written through
  // these two methods.
  std::string GetSnapshotTitle() override { return m_window.get_title(); }
  void SetSnapshotTitle(const std::string& title) override { m_window.set_title(title); }

  // SlideshowData
  int count() override { return static_cast<int>(m_cells.size()); }
  bool is_selected(int i) override;
  void set_selected(int i, bool selected) override;
  bool tag(int i) override;
  void set_tag(int i, bool tagged) override;
  short color_class(int i) override;
  void set_color_class(int i, short value) override;
  short rating(int i) override;
  void set_rating(int i, short value) override;
  void preload(int i, int width, int height, int profileID) override;
  KIVBitmapBasePtr load(int i, int width, int height, int profileID, int* reportedIndex) override;
  std::string caption(int i, const std::string& textTemplate) override;
  // SlideshowParams
  bool render_text() override { return m_renderText.get_active(); }
  std::string text() override { return m_text.get_text(); }
  int num_lines() override;
  int font_size() override;
  // The engine takes red from the top byte, green from the next and blue from the lowest.
  uint32_t font_color() override { return m_fontColor.GetColor(); }
  // Gives the family without the size; the engine joins it with font_size() into one font
  // description.
  std::string font_name() override { return m_fontBox.GetFontFamilyName(); }
  bool fade() override { return m_fade.get_active(); }
  // The engine uses this as the length of a fade in milliseconds, so a larger value means a slower
  // fade. The cast drops the fraction: 799.9 gives 799, and anything from 0 up to 1 gives 0, which
  // the engine raises to 1.
  int fade_speed() override { return static_cast<int>(m_fadeSpeed.get_value()); }
  uint32_t fade_color() override;
  // Only this button is asked; the choice of a delay is simply this one being off.
  bool wait_for_key() override { return m_waitKey.get_active(); }
  float delay_seconds() override;
  bool loop() override { return m_loop.get_active(); }
  bool shuffle() override { return m_shuffle.get_active(); }
  bool play_sounds() override { return m_playSounds.get_active(); }
  bool apply_crop() override { return m_crop.get_active(); }

 private:
  KIVBitmapBasePtr LoadItemBitmap(int i, int width, int height, int profileID, bool* cropApplied, int* longSide);
  void ChooseFont();
  void ChooseColor();

  // A plain pointer that does not keep the document alive, so the document must outlast the
  // dialog.
  CSKDoc* m_document;
  // Held by value, so the caller's list need not live on.
  std::vector<int32_t> m_cells;
  KIVPrefs m_prefs;
  Gtk::Dialog m_window;
  Gtk::Entry m_text, m_numLines, m_delaySeconds;
  Gtk::CheckButton m_renderText{"Show caption"}, m_fade{"Fade between photos"}, m_loop{"Loop"},
      m_playSounds{"Play sounds"}, m_crop{"Apply crop"}, m_shuffle{"Shuffle playback"};
  // A radio button starts in a group of its own; the two exclude each other only when they share
  // one group.
  Gtk::RadioButton m_waitKey{"Wait for a key"}, m_delayRadio{"Delay (seconds):"};
  Gtk::Scale m_fadeSpeed{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ColorButton m_fadeColor;
  Gtk::TextView m_fontSample;
  // Font and colour are both views onto m_fontSample. Members are built in the order of
  // declaration, so the sample has to stay above these two.
  SlideshowFakeFontComboBox m_fontBox{m_fontSample};
  SlideshowFakeColorButton m_fontColor{m_fontSample};
  Gtk::Button* m_fontButton = nullptr;
  Gtk::Button* m_colorButton = nullptr;
  Gtk::Button m_snapshotNative;
  CSnapshotMenuButton m_snapshotMenuButton;
  // Takes m_window, so it must stay below it: it is then built after the window and destroyed
  // before it.
  SKWindowPlacement m_placement{m_window, "SlideDialog"};
};

// Photos come from the watched folder through m_source, while much of the two interfaces is
// answered with constants: no marks, no caption, no waiting for a key, no sounds. Fading, fade
// speed and crop still follow the controls.
class PhotoDisplayerDialog : public SnapshotMenuHandler, public SlideshowData, public SlideshowParams {
 public:
  PhotoDisplayerDialog();
  ~PhotoDisplayerDialog() override;
  static void RunPhotoDisplayer();
  static PhotoDisplayerDialog* Current();

  Gtk::Dialog& window() { return m_window; }
  void StartShow();
  void RestartFromFirstPhoto();
  void LoadPreferences();
  void SavePreferences();
  void UpdateControlStates();
  // Hands out the dialog's own source, not a copy, so changes through it affect the next count()
  // and start_index().
  PhotoDisplayerSource& source() { return m_source; }
  PhotoDisplayerSettings CurrentSettings();
  void ApplySettings(const PhotoDisplayerSettings& settings);
  CSnapshotMenuButton& SnapshotButton() { return m_snapshotMenuButton; }

  // SnapshotMenuHandler
  bool LoadSnapshot(XMLDocument& document, int) override { return ReadSnapshot(document); }
  bool SaveSnapshot(XMLDocument& document, int) override { return WriteSnapshot(document); }
  std::string GetSnapshotTitle() override { return m_window.get_title(); }
  void SetSnapshotTitle(const std::string& title) override { m_window.set_title(title); }
  bool ReadSnapshot(XMLDocument& document);
  bool WriteSnapshot(XMLDocument& document);

  // Position and count both come from m_source, so they describe the same list.
  int start_index() override { return m_source.start_index(); }
  int count() override { return m_source.count(); }
  // Each photo counts as selected and a change is dropped. Tags, colour classes and ratings below
  // work alike: reads give false or 0 and writes vanish, so marking a photo during this show
  // leaves no trace.
  bool is_selected(int) override { return true; }
  void set_selected(int, bool) override {}
  bool tag(int) override { return false; }
  void set_tag(int, bool) override {}
  short color_class(int) override { return 0; }
  void set_color_class(int, short) override {}
  short rating(int) override { return 0; }
  void set_rating(int, short) override {}
  bool load_ahead() override { return true; }
  // Does nothing, so the work of fetching a photo falls to load().
  void preload(int, int, int, int) override {}
  KIVBitmapBasePtr load(int i, int width, int height, int profileID, int* reportedIndex) override;
  // The template comes back unfilled. It is not seen, since with render_text() false the engine
  // leaves its label at opacity 0.
  std::string caption(int, const std::string& t) override { return t; }
  bool render_text() override { return false; }
  std::string text() override { return {}; }
  int num_lines() override { return 0; }
  // The engine builds its label even without captions, so size, colour and family still need
  // usable values.
  int font_size() override { return 16; }
  uint32_t font_color() override { return 673710120u; }
  std::string font_name() override { return "Arial"; }
  bool fade() override { return m_fade.get_active(); }
  int fade_speed() override { return static_cast<int>(m_fadeSpeed.get_value()); }
  uint32_t fade_color() override;
  bool wait_for_key() override { return false; }
  float delay_seconds() override;
  // False whatever m_shuffle and m_redisplay hold, so any reordering or repeating can come only
  // from m_source.
  bool loop() override { return false; }
  bool shuffle() override { return false; }
  bool play_sounds() override { return false; }
  bool apply_crop() override { return m_crop.get_active(); }

 private:
  void ChooseDisplayFolder();

  // Declared first, so it exists before the widgets and outlives them on destruction.
  PhotoDisplayerSource m_source;
  KIVPrefs m_prefs;
  Gtk::Dialog m_window;
  Gtk::Label m_folder;
  Gtk::CheckButton m_fade{"Fade between photos"}, m_crop{"Apply crop"}, m_redisplay{"Redisplay photos"},
      m_shuffle{"Shuffle"};
  Gtk::Scale m_fadeSpeed{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Entry m_delaySeconds, m_redisplaySeconds;
  Gtk::Label m_redisplayLabel{"Seconds without a new photo:"};
  Gtk::ColorButton m_fadeColor;
  Gtk::Button* m_start = nullptr;
  Gtk::Button m_snapshotNative;
  CSnapshotMenuButton m_snapshotMenuButton;
  // Its own name keeps this window's placement apart from that of SlideDialog; as there, it must
  // follow m_window.
  SKWindowPlacement m_placement{m_window, "PhotoDisplayerDialog"};
  bool m_folderGone = false;
};
