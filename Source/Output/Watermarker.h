// One watermark: a text fitted into a box at one of nine positions and a logo at one
// or more of nine anchors, stored as "WatermarkSettings" XML inside each output's
// settings and drawn onto a photo's bitmap. A plain record: the dialog edits a copy
// and each job renders with its own, which reads its logo once and keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CSequence;
class IPTCRec;
class KIVAlphaBitmap;
class KIVBitmapBase;
class KIVImageInfoRec;
class XMLDocument;

// A drawing rectangle, top-left origin.
struct WatermarkRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WatermarkRect&) const = default;
};

class Watermarker {
 public:
  Watermarker();
  ~Watermarker();
  // A copy carries the settings, never the cached logo.
  Watermarker(const Watermarker& other);
  Watermarker& operator=(const Watermarker& other);

  // Missing keys (and text that is not a number) take their defaults.
  void LoadFromXML(XMLDocument& document);
  void SaveToXML(XMLDocument& document) const;
  // Text that does not parse gives all defaults.
  void LoadFromXMLString(const std::string& text);
  void SaveToXMLString(std::string& out) const;
  // The settings without the cached logo.
  bool SameSettings(const Watermarker& other) const;

  // True when the logo is off, its path empty or present; else shows the error.
  bool ValidateImageLogo() const;
  // The error text for a missing logo.
  static std::string MissingLogoText(const std::string& path);

  // The logo, then the text over it. The photo arguments serve the variables only.
  void Render(KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc, CSequence* sequence);
  void RenderText(KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc, CSequence* sequence);
  void RenderImageLogo(KIVBitmapBase* bitmap);

  // ---- Layout, without drawing (also for tests and the benchmark) ----
  // The text box for a photo of w x h: insets in x and y, then the box size.
  void TextBox(int32_t w, int32_t h, int32_t& insetX, int32_t& insetY, int32_t& boxW, int32_t& boxH) const;
  // The size search: the font size to draw at and the block's size there; false when
  // nothing is drawn.
  bool FitText(const std::string& text, int32_t boxW, int32_t boxH, int32_t& size, int32_t& blockW,
               int32_t& blockH) const;
  // The block's top-left corner for the position.
  void PlaceBlock(int32_t w, int32_t h, int32_t insetX, int32_t insetY, int32_t blockW, int32_t blockH, int32_t& x,
                  int32_t& y) const;
  // Where a logo of lw x lh goes on a photo of w x h, one rectangle per anchor drawn
  // (in anchor order); at most nine.
  int LogoRects(int32_t w, int32_t h, int32_t lw, int32_t lh, WatermarkRect out[9]) const;
  // The text with "\r\n" and "\r" turned into "\n".
  static std::string NormaliseLineEnds(const std::string& text);

  int drawText = 1;
  std::string text = "Copyright {copyright}";
  std::string fontName = "Arial";
  uint32_t fontColor = 4294902015u;
  int fontBold = 0;
  int fontItalic = 0;
  int fontDropShadow = 0;
  int position = 6;
  int opacity = 128;
  int justification = 0;
  int dimensionType = 0;
  int percentInset = 5;
  int percentWidth = 40;
  int percentHeight = 40;
  int pixelInset = 20;
  int pixelWidth = 320;
  int pixelHeight = 200;
  int drawImageLogo = 0;
  std::string imageLogoPath;
  int anchors[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int imageLogoOpacity = 128;
  int drawNearEdges = 0;
  int scaleLogoType = 0;

 private:
  std::unique_ptr<KIVAlphaBitmap> m_logo;
  bool m_logoRead = false;
};

// One record for a whole job, so its logo is read once for all its photos.
std::unique_ptr<Watermarker> LoadWatermarker(const std::string& settingsXML);
// Renders the settings XML with a fresh record, for an output that draws one photo
// per job step (its logo is read again each time).
void RenderWatermarkXML(const std::string& settingsXML, KIVBitmapBase* bitmap, KIVImageInfoRec* info,
                        IPTCRec* iptc, CSequence* sequence);
