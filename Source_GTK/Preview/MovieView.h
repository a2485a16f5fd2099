// The movie view of a one-up preview (SKVideoView): while the host shows a movie
// item it plays it with a MoviePlayer and paints, inside the host's own drawing
// area, the newest frame fitted above a 16-point controller strip (play/pause,
// scrubber, step buttons, volume), the crop box and the "hh:mm:ss.ss" time code;
// the host draws the overlay widgets over it. It takes the host's presses, keys
// and context menu while a movie is shown: Space plays and pauses, Ctrl+arrows
// step a frame, Ctrl+Alt+arrows move a third of a second, ":" sets and ";" goes
// to the poster frame, "s" saves the frame shown. Where playback stopped is
// remembered while the same file stays loaded. Main thread only.
#pragma once

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/menu.h>

#include <cstdint>
#include <memory>
#include <string>

#include "KIV/KIVCropRect2D.h"
#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/MovieCrop.h"
#include "Preview/MovieGeometry.h"
#include "Preview/MovieTime.h"
#include "Source_GTK/Preview/MoviePlayer.h"

class COneUpPreview;
class ContactSheetGridModel;
class CSKDoc;

class SKVideoView : private PreviewCropHost {
 public:
  explicit SKVideoView(COneUpPreview& host);
  ~SKVideoView() override;

  // The host's item is a movie: bound and shown now, loaded 0.1 s later.
  void SetPreviewItem(uint32_t cell, CSKDoc* document, ContactSheetGridModel* sheet);
  // The host's item is not a movie (or the window closes): playback stops, the
  // movie is dropped and the timer ends; the remembered time and path stay.
  void ClearMovieAndHide();
  bool IsShown() const { return m_shown; }
  uint32_t Item() const { return m_item; }

  bool IsPlaying() const { return m_player.Playing() || m_playWhenLoaded; }
  // Stops, remembering where.
  void StopPlayingMovie();
  void Play();
  MoviePlayer& Player() { return m_player; }
  // The current time as the record keeps it (scale 600); zero time without a movie.
  KIVMovieTime CurrentTime() const;
  // The time-code text, empty without a movie.
  std::string GetMovieTimeString() const;
  MovieViewGeometry Geometry() const;
  bool ProgressTimerRunning() const { return m_progressTimer.connected(); }

  // Drawing into the host's pass: the frame, the strip, the crop box, the time code.
  void Draw(cairo_t* cr);
  // Input the host hands on while a movie is shown; true when taken.
  bool ButtonPress(GdkEventButton* event, bool onWidget);
  bool ButtonRelease(GdkEventButton* event, bool onWidget, bool doubleClick);
  bool Motion(double x, double y, bool buttonDown);
  bool KeyPress(GdkEventKey* event);
  void KeyRelease(GdkEventKey* event);
  // The poster-frame entries of the host's context menu.
  void AddContextMenuItems(Gtk::Menu& menu);

  // Commands.
  void TogglePlay();
  void StepForward();
  void StepBackward();
  void MoveBy(int64_t ns);
  void SetPosterFrame();
  void GotoPosterFrame();
  void SaveFrameAs();

  // Crop tool, forwarded by the host while a movie is shown.
  MovieCropTool& Crop() { return *m_cropTool; }
  KIVCropRect2D& CropBox() { return *m_croppingRect; }
  void CropSettingsChanged() { m_cropTool->CropSettingsChanged(); }

 private:
  void DoSetPreviewItem();
  void StartProgressTimer();
  void StopProgressTimer();
  bool FireProgressTimer();
  void DrawController(cairo_t* cr, const MovieRect& strip);
  bool ControllerPress(double x, double y);
  // ---- PreviewCropHost ----
  bool HaveItem() override;
  bool ReadCrop(KIVNormalizedCrop* crop) override;
  bool StoreCrop(const KIVNormalizedCrop& crop, bool writeThrough) override;
  uint32_t Capabilities() override;
  bool ImageRect(KIVRect2D* rect, int* rotation) override;
  bool HaveWindow() override;
  CropSettings GetCropParameters() override;
  void SetCropParameters(const CropSettings& settings) override;
  void SetModalToolMode(bool on) override;
  void SetBusy(bool busy) override;
  void SetPrecaching(bool on) override;
  void ItemUpdated() override;
  void Redraw() override;
  void OpenCropSettings() override;

  COneUpPreview& m_host;
  CSKDoc* m_document = nullptr;
  ContactSheetGridModel* m_sheet = nullptr;
  uint32_t m_item = 0xFFFFFFFFu;
  bool m_shown = false;
  MoviePlayer m_player;
  uint64_t m_lastPlaybackTime = 0;
  uint64_t m_lastProgressTime = 0;
  std::string m_lastMoviePath;
  std::unique_ptr<PreviewCropCallbacks> m_croppingCallbacks;
  std::unique_ptr<KIVCropRect2D> m_croppingRect;
  std::unique_ptr<MovieCropTool> m_cropTool;
  sigc::connection m_loadRequest;
  sigc::connection m_progressTimer;
  guint m_heldKey = 0;
  bool m_scrubbing = false;
  bool m_playWhenLoaded = false;
  MovieRect m_lastMovieBounds;
};
