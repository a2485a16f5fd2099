// Size changes of bitmaps: the separable two-pass resampler with a box filter (fast)
// or a Lanczos filter of radius 2 (high quality), and the fitting of a size into a
// square. No platform scaler is used. All state is per call: any number of threads
// may scale at once.
//
// The weights are fixed point and the passes run a row at a time through a few rows
// of the first pass's output, so no intermediate bitmap is made and a decoder can
// hand its rows straight to the scaler.
#pragma once

#include <cstdint>

class KIVBitmapBase;

// A resampling kernel: Filter(x) is its value at distance x, `width` its support
// radius in source samples.
class CGenericFilter {
 public:
  explicit CGenericFilter(double supportWidth) : width(supportWidth) {}
  virtual ~CGenericFilter() = default;
  virtual double Filter(double x) const = 0;

  double width;
};

// 1 within half a sample, 0 beyond.
class CBoxFilter : public CGenericFilter {
 public:
  CBoxFilter() : CGenericFilter(0.5) {}
  double Filter(double x) const override;
};

// sinc(t) * sinc(t / 2) within 2 samples, 0 beyond.
class CLanczosFilter : public CGenericFilter {
 public:
  CLanczosFilter() : CGenericFilter(2.0) {}
  double Filter(double x) const override;

 private:
  double m_reciprocalRadius = 0.5;
};

// Rows of a source that is not a bitmap (a decoder's scanlines), handed to the
// scaler top to bottom.
class KIVScaleRowSource {
 public:
  virtual ~KIVScaleRowSource() = default;
  // Row y as four bytes a pixel in the destination's own layout: either `scratch`
  // (room for the whole row) filled, or memory that stays as it is until the scaling
  // ends; null when the row cannot be had. Rows are asked in increasing order, and a
  // row passed over is never asked later.
  virtual const uint8_t* Row(int32_t y, uint8_t* scratch) = 0;
};

// Resamples the three colour bytes of every pixel, one axis at a time; the fourth
// byte of destination pixels keeps its value.
class C2PassScale {
 public:
  explicit C2PassScale(const CGenericFilter* filter) : m_filter(filter) {}
  virtual ~C2PassScale() = default;

  // Resamples the source into the destination's size. 0; 7 when a side is zero or
  // memory runs out; 1 for a bitmap without pixels; 8 when an exception is caught.
  int Scale(const KIVBitmapBase& source, KIVBitmapBase& destination);
  // The same from rows. 1, before any row is asked, when the destination's pixels are
  // not four bytes with the colour bytes side by side; 5 when the source gives no row.
  int ScaleRows(int32_t sourceWidth, int32_t sourceHeight, KIVScaleRowSource& rows, KIVBitmapBase& destination);

 private:
  const CGenericFilter* m_filter;
};

// Fits width x height into a square of `longestSide`, scaling up as well as down;
// the factor applied. A zero side makes both sides `longestSide`, factor 1.
double KIVFitSize(int32_t& width, int32_t& height, int32_t longestSide);

// Resamples the source into the destination, which already has the target size:
// box filter. A status of C2PassScale::Scale.
int KIVScaleBitmap(const KIVBitmapBase* source, KIVBitmapBase* destination);
// The same with the Lanczos filter.
int KIVScaleBitmapHighQuality(const KIVBitmapBase* source, KIVBitmapBase* destination);
// Start-up of the scalers; there is no platform scaler to find, so it only notes
// that it ran.
void KIVLoadVImage();
