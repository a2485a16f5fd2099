// The large preview's zoom and pan arithmetic and its input tables: the pan
// limits and clamping, scrolling two views in step, zooming to a clicked point,
// the pinch step, the scroll wheel's meaning under its settings, the double-click
// rule and the arrow-key pan step. Offsets are whole points (y down); a positive h
// shows more of the image's right side. Plain values; any thread.
#pragma once

#include <cstdint>

#include "Preview/PreviewGeometry.h"

// What the window answers for the zoom controls.
struct PreviewZoomState {
  bool on = false;
  double factor = 1.0;  // 0.25 .. 8
  bool synch = false;
};

// Each component scaled by factor / lastFactor, rounded (int)(x + 0.5), so the image
// point at the centre stays there.
void PreviewScaleOffsetForZoom(int32_t offset[2], double lastFactor, double factor);

// The largest offset magnitudes: an edge of the zoomed image stops 20 points inside
// the view and a small image stays centred. (0, 0) without a render size.
void PreviewMaxZoomOffset(const PreviewViewGeometry& g, int32_t renderW, int32_t renderH, int rotation, double factor,
                          int32_t* maxH, int32_t* maxV);

// Clamps into [-max, +max]; true when it changed.
bool PreviewClampOffset(int32_t offset[2], int32_t maxH, int32_t maxV);

// Whether offset + delta passes +-max; the delta is then replaced by the (signed)
// correction that stops at the limit.
bool PreviewWouldClipDelta(int32_t offset, int32_t max, int32_t* delta);

// The offset that brings the clicked point of the fitted photo to the centre at
// `factor`; `haveInfo` false leaves the fit without its stretch.
void PreviewZoomToPointOffset(const PreviewViewGeometry& g, int32_t renderW, int32_t renderH, int rotation,
                              bool haveRenderSize, bool haveInfo, double factor, int32_t clickX, int32_t clickY,
                              int32_t offset[2]);

// The scale the photo is drawn at when fitted: fit / longest side x stretch.
double PreviewFittedScale(const PreviewViewGeometry& g, int32_t renderW, int32_t renderH, int rotation);

// The factor a pinch of magnification m asks for from `base`.
double PreviewPinchFactor(bool zoomOn, double base, double m);

// One scroll event as the wheel rules read it. Deltas follow the wheel's sense:
// turning it down (away from the user's screen top) is negative.
struct PreviewWheelInput {
  double deltaX = 0, deltaY = 0;
  bool hasPointDeltas = false;  // a touchpad's continuous deltas
  double pointDX = 0, pointDY = 0;
  bool option = false, shift = false;
  int style = 1;         // ZoomStyleScrollWheel
  int sensitivity = 50;  // PreviewScrollWheelSensitivity
  bool zoomOn = false;
  bool inCropLoop = false;
};

enum class PreviewWheelAction { kNone, kNext, kPrevious, kZoomIn, kZoomOut, kPan };

struct PreviewWheelResult {
  PreviewWheelAction action = PreviewWheelAction::kNone;
  int32_t dh = 0, dv = 0;  // for kPan
};

PreviewWheelResult PreviewWheel(const PreviewWheelInput& in);

// The deltas of a smooth scroll as GDK gives them (positive: down or right) in the
// wheel's sense above; a touchpad's also as point deltas of the same sense, as the
// wheel rules expect of continuous deltas.
void PreviewSmoothScrollDeltas(double gdkDX, double gdkDY, bool touchpad, PreviewWheelInput* in);

// A double-click closes the preview unless it is on an overlay widget or Ctrl is held.
inline bool PreviewDoubleClickCloses(int clickCount, bool onWidget, bool command) {
  return clickCount == 2 && !onWidget && !command;
}

// The Alt+arrow pan step: 10 points, 50 with Shift. key: 0 Left, 1 Right, 2 Up, 3 Down.
void PreviewArrowPanDelta(int key, bool shift, int32_t delta[2]);
