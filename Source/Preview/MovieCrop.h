// The crop tool over a movie: the one-up view's crop tool whose frame is the
// movie picture. Presses outside the picture (margins, controller strip) or with
// Alt go to the player, and while the picture's size is not yet known the box
// waits and the progress timer's ticks place it. Main thread only.
#pragma once

#include <functional>

#include "Preview/MovieGeometry.h"
#include "Preview/PreviewCropTool.h"

class MovieCropTool {
 public:
  // The host's ImageRect must answer the geometry's CropFrame.
  MovieCropTool(KIVCropRect2D& box, PreviewCropHost& host, std::function<MovieViewGeometry()> geometry)
      : m_tool(box, host), m_host(host), m_geometry(std::move(geometry)) {}

  PreviewCropTool& Tool() { return m_tool; }
  // True when the crop tool took the press (the player gets nothing then).
  bool Press(double x, double y, bool alt);
  void UpdateItemCrop();
  void CropSettingsChanged() {
    m_tool.CropSettingsChanged();
    NoteFrame();
  }
  // A tick of the progress timer: places a waiting box once the picture has a size.
  void Tick();
  bool NeedsCropUpdate() const { return m_bNeedsCropUpdate; }

 private:
  void NoteFrame();

  PreviewCropTool m_tool;
  PreviewCropHost& m_host;
  std::function<MovieViewGeometry()> m_geometry;
  bool m_bNeedsCropUpdate = false;
};
