// Size changes of bitmaps: the separable two-pass resampler with a box filter (fast)
// or a Lanczos filter of radius 2 (high quality), and the fitting of a size into a
// square. No platform scaler is used. All state is per call: any number of threads
// may scale at once.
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

// Resamples the three colour bytes of every pixel, one axis at a time; the fourth
// byte of destination pixels keeps its value.
class C2PassScale {
 public:
  explicit C2PassScale(const CGenericFilter* filter) : m_filter(filter) {}
  virtual ~C2PassScale() = default;

  // Resamples the source into the destination's size. 0; 7 when the intermediate
  // bitmap cannot be made (a zero side included); 1 for a bitmap without pixels;
  // 8 when an exception is caught.
  int Scale(const KIVBitmapBase& source, KIVBitmapBase& destination);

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
