/*
 * Reads and writes watermark settings as XML, works out where a text and a logo go on a photo, and
 * draws both. Loading fills a fresh record and then replaces the current one, so a missing key
 * gets its default and not an earlier value. For the text, RenderText expands the variables, then
 * TextBox gives the area, FitText the font size and PlaceBlock the corner. For the logo, LogoRects
 * turns the anchors and scale type into rectangles. The layout functions draw nothing and keep no
 * state; the one thing kept between photos is the logo image, read at the first draw that needs
 * it.
 */
#include "Output/Watermarker.h"

#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/XMLDocument.h"
#include "KIV/Formats/KIVAlphaBitmap.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kRoot[] = "WatermarkSettings";
// The order is that of Watermarker::anchors: index = row * 3 + column, which LogoRects undoes with
// i / 3 and i % 3. Index 5 is row 1, column 2, the middle right.
constexpr const char* kAnchorKeys[9] = {
    "DrawImageLogoUpperLeft",  "DrawImageLogoUpperCenter", "DrawImageLogoUpperRight",
    "DrawImageLogoMiddleLeft", "DrawImageLogoMiddleCenter", "DrawImageLogoMiddleRight",
    "DrawImageLogoLowerLeft",  "DrawImageLogoLowerCenter", "DrawImageLogoLowerRight"};

// Unsigned decimal text only; anything else leaves the field as it is.
void ReadNumber(XMLDocument& doc, xmlNodePtr parent, const char* key, int& field) {
  xmlNodePtr node = doc.FindChild(parent, key);
  if (!node) return;
  const std::string text = XMLDocument::GetContent(node);
  // Ten digits are enough for 4294967295, the largest 32-bit value, so longer text is refused
  // before strtoull and the range check sees an exact number.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return;
  // Values above 2147483647 become negative here, and SaveToXML casts them back to unsigned: -1 is
  // stored as 4294967295 and read as -1 again.
  field = int(uint32_t(v));
}

// The colour goes through the signed field and back without losing a bit, so colours with the top
// bit set are read in full; an unreadable number leaves the colour as it was.
void ReadColour(XMLDocument& doc, xmlNodePtr parent, const char* key, uint32_t& field) {
  int v = int(field);
  ReadNumber(doc, parent, key, v);
  field = uint32_t(v);
}

// An element that is present replaces the field whatever its content; only an absent one keeps the
// default.
void ReadText(XMLDocument& doc, xmlNodePtr parent, const char* key, std::string& field) {
  if (xmlNodePtr node = doc.FindChild(parent, key)) field = XMLDocument::GetContent(node);
}

// A trailing line break counts as one more line: "a\nb" has 2 lines, "a\nb\n" has 3. Only '\n' is
// counted, so the text must have been through NormaliseLineEnds.
int CountLines(const std::string& text) {
  if (text.empty()) return 0;
  return int(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Bit flags for the text calls: 1 for justification 1, 2 for the shadow, 4 for bold, 8 for italic.
// FitText relies on the last two being the bits of 12.
int StyleFlags(const Watermarker& w) {
  return (w.fontBold ? 4 : 0) | (w.fontItalic ? 8 : 0) | (w.fontDropShadow ? 2 : 0) | (w.justification == 1 ? 1 : 0);
}

}  // namespace

Watermarker::Watermarker() = default;
Watermarker::~Watermarker() = default;

// Starts with no logo read, so the copy reads its own at its first draw.
Watermarker::Watermarker(const Watermarker& other) { *this = other; }

// Written by hand because the logo's unique_ptr rules out a generated copy. A new setting has to
// be added here, in SameSettings and in the XML load and save, or it is silently dropped by one of
// them.
Watermarker& Watermarker::operator=(const Watermarker& o) {
  if (this == &o) return *this;
  drawText = o.drawText, text = o.text, fontName = o.fontName, fontColor = o.fontColor;
  fontBold = o.fontBold, fontItalic = o.fontItalic, fontDropShadow = o.fontDropShadow;
  position = o.position, opacity = o.opacity, justification = o.justification, dimensionType = o.dimensionType;
  percentInset = o.percentInset, percentWidth = o.percentWidth, percentHeight = o.percentHeight;
  pixelInset = o.pixelInset, pixelWidth = o.pixelWidth, pixelHeight = o.pixelHeight;
  drawImageLogo = o.drawImageLogo, imageLogoPath = o.imageLogoPath;
  std::copy(std::begin(o.anchors), std::end(o.anchors), std::begin(anchors));
  imageLogoOpacity = o.imageLogoOpacity, drawNearEdges = o.drawNearEdges, scaleLogoType = o.scaleLogoType;
  return *this;
}

// Compares fields that are switched off too: two records with drawText 0 and different texts
// differ here, although SaveToXML writes the same XML for both.
bool Watermarker::SameSettings(const Watermarker& o) const {
  return drawText == o.drawText && text == o.text && fontName == o.fontName && fontColor == o.fontColor &&
         fontBold == o.fontBold && fontItalic == o.fontItalic && fontDropShadow == o.fontDropShadow &&
         position == o.position && opacity == o.opacity && justification == o.justification &&
         dimensionType == o.dimensionType && percentInset == o.percentInset && percentWidth == o.percentWidth &&
         percentHeight == o.percentHeight && pixelInset == o.pixelInset && pixelWidth == o.pixelWidth &&
         pixelHeight == o.pixelHeight && drawImageLogo == o.drawImageLogo && imageLogoPath == o.imageLogoPath &&
         std::equal(std::begin(anchors), std::end(anchors), std::begin(o.anchors)) &&
         imageLogoOpacity == o.imageLogoOpacity && drawNearEdges == o.drawNearEdges &&
         scaleLogoType == o.scaleLogoType;
}

void Watermarker::LoadFromXML(XMLDocument& doc) {
  Watermarker r;
  xmlNodePtr root = doc.GetRootElement();
  if (root) {
    xmlNodePtr s = doc.FindChild(root, kRoot);
    // The settings may be a child of the root or the root itself.
    if (!s) s = root;
    ReadNumber(doc, s, "DrawText", r.drawText);
    // With the text off its keys are not looked at, so its fields come out as the defaults; the
    // logo group below works the same way.
    if (r.drawText) {
      ReadText(doc, s, "Text", r.text);
      ReadText(doc, s, "FontName", r.fontName);
      ReadColour(doc, s, "FontColor", r.fontColor);
      ReadNumber(doc, s, "FontBold", r.fontBold);
      ReadNumber(doc, s, "FontItalic", r.fontItalic);
      ReadNumber(doc, s, "FontDropshadow", r.fontDropShadow);
      ReadNumber(doc, s, "Justification", r.justification);
      ReadNumber(doc, s, "Opacity", r.opacity);
      ReadNumber(doc, s, "Position", r.position);
      ReadNumber(doc, s, "DimensionType", r.dimensionType);
      // Only the group of the chosen unit is read; the other keeps its defaults.
      if (r.dimensionType == 1) {
        ReadNumber(doc, s, "PixelInset", r.pixelInset);
        ReadNumber(doc, s, "PixelWidth", r.pixelWidth);
        ReadNumber(doc, s, "PixelHeight", r.pixelHeight);
      } else if (r.dimensionType == 0) {
        ReadNumber(doc, s, "PercentInset", r.percentInset);
        ReadNumber(doc, s, "PercentWidth", r.percentWidth);
        ReadNumber(doc, s, "PercentHeight", r.percentHeight);
      }
    }
    ReadNumber(doc, s, "DrawImageLogo", r.drawImageLogo);
    if (r.drawImageLogo) {
      ReadText(doc, s, "ImageLogoPath", r.imageLogoPath);
      for (int i = 0; i < 9; ++i) ReadNumber(doc, s, kAnchorKeys[i], r.anchors[i]);
      ReadNumber(doc, s, "ImageLogoOpacity", r.imageLogoOpacity);
      ReadNumber(doc, s, "ScaleLogoType", r.scaleLogoType);
      ReadNumber(doc, s, "DrawNearEdges", r.drawNearEdges);
    }
  }
  *this = r;
}

// Writes into the document's existing settings element, a new child of its root, or a new root,
// whichever applies first. A group that is switched off is not written, so saving with the text
// off and loading again gives the default text, font and position.
void Watermarker::SaveToXML(XMLDocument& doc) const {
  xmlNodePtr root = doc.GetRootElement();
  xmlNodePtr s = nullptr;
  if (!root) {
    s = doc.CreateRootElement(kRoot);
  } else if ((s = doc.FindChild(root, kRoot))) {
    // Emptied first, so that keys of a group now switched off do not stay behind from the last
    // save.
    XMLDocument::RemoveAllChildren(s);
  } else {
    s = doc.AddChild(root, kRoot);
  }
  if (!s) return;
  auto number = [&](const char* key, int v) { doc.AddUnsignedChild(s, key, uint32_t(v)); };
  number("DrawText", drawText);
  if (drawText) {
    doc.AddTextChild(s, "Text", text);
    doc.AddTextChild(s, "FontName", fontName);
    doc.AddUnsignedChild(s, "FontColor", fontColor & 0xFFFF00FFu);
    number("FontBold", fontBold);
    number("FontItalic", fontItalic);
    number("FontDropshadow", fontDropShadow);
    number("Justification", justification);
    number("Opacity", opacity);
    number("Position", position);
    number("DimensionType", dimensionType);
    if (dimensionType == 1) {
      number("PixelInset", pixelInset);
      number("PixelWidth", pixelWidth);
      number("PixelHeight", pixelHeight);
    } else if (dimensionType == 0) {
      number("PercentInset", percentInset);
      number("PercentWidth", percentWidth);
      number("PercentHeight", percentHeight);
    }
  }
  number("DrawImageLogo", drawImageLogo);
  if (drawImageLogo) {
    doc.AddTextChild(s, "ImageLogoPath", imageLogoPath);
    for (int i = 0; i < 9; ++i) number(kAnchorKeys[i], anchors[i]);
    number("ImageLogoOpacity", imageLogoOpacity);
    number("ScaleLogoType", scaleLogoType);
    number("DrawNearEdges", drawNearEdges);
  }
}

void Watermarker::LoadFromXMLString(const std::string& xml) {
  XMLDocument doc;
  if (!doc.LoadFromString(xml)) {
    XMLDocument empty;
    LoadFromXML(empty);
    return;
  }
  LoadFromXML(doc);
}

void Watermarker::SaveToXMLString(std::string& out) const {
  XMLDocument doc;
  doc.NewDocument();
  SaveToXML(doc);
  out.clear();
  doc.SaveToString(out);
}

std::string Watermarker::MissingLogoText(const std::string& path) {
  return "Watermark error:\n\nImage set for Watermarking logo does not exist:\n\n'" + path +
         "'\n\nPlease choose a valid image, or turn off 'Draw image logo.'";
}

// An empty path passes because RenderImageLogo then draws nothing.
bool Watermarker::ValidateImageLogo() const {
  if (!drawImageLogo || imageLogoPath.empty() || DiskUtils::PathExists(imageLogoPath)) return true;
  AppUtils::MessageBoxFromAnyThread(MissingLogoText(imageLogoPath), MB_OK, 0);
  return false;
}

// Turns "a\r\nb\rc" into "a\nb\nc". A '\r' always gives one break and swallows a '\n' right after
// it, so a pair is not counted as two lines.
std::string Watermarker::NormaliseLineEnds(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      out += '\n';
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

void Watermarker::TextBox(int32_t w, int32_t h, int32_t& insetX, int32_t& insetY, int32_t& boxW,
                          int32_t& boxH) const {
  // Stored values are not bounded; the arithmetic must not overflow for any of them.
  auto clamp32 = [](double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
  // The inset is taken off both sides before the box is limited: a photo 300 wide with inset 20
  // and width 320 gets min(300 - 40, 320) = 260. A photo smaller than its insets gives a box of
  // zero or less, which FitText refuses.
  if (dimensionType == 1) {
    insetX = insetY = pixelInset;
    boxW = clamp32(std::min(double(w) - 2.0 * pixelInset, double(pixelWidth)));
    boxH = clamp32(std::min(double(h) - 2.0 * pixelInset, double(pixelHeight)));
  } else {
    // The percentage is shared by the two sides, hence the half. Inset 5 and size 40 on a 1000 x
    // 800 photo give insets of 25 and 20 and a box of 400 x 320. Adding 0.5 before the cast rounds
    // to the nearest pixel.
    const double k = percentInset / 100.0 * 0.5;
    insetX = clamp32(k * w + 0.5);
    insetY = clamp32(k * h + 0.5);
    boxW = clamp32(percentWidth / 100.0 * w + 0.5);
    boxH = clamp32(percentHeight / 100.0 * h + 0.5);
  }
}

// Tries size 512 first, then goes up while the block stays inside the box or down until it fits.
// More lines measured than the text has means that a line was wrapped, which counts as not
// fitting. The outputs are set only when it returns true.
bool Watermarker::FitText(const std::string& t, int32_t boxW, int32_t boxH, int32_t& size, int32_t& blockW,
                          int32_t& blockH) const {
  if (boxW <= 0 || boxH <= 0) return false;
  const int lines = CountLines(t);
  // Only bold and italic are passed on; shadow and justification do not take part in the size
  // search.
  const int flags = StyleFlags(*this) & 12;
  int32_t mw = 0, mh = 0, ml = 0;
  auto measure = [&](int32_t s) { KIVMacMeasureText(t, fontName, int16_t(s), flags, boxW, mw, mh, ml); };
  measure(512);
  if (mw <= 0 || mh <= 0) return false;
  // Growing needs room to spare in both directions, so a block that exactly fills the box at 512
  // falls through to the end and keeps that size.
  if (mw < boxW && mh < boxH && ml <= lines) {
    int32_t lastW = mw, lastH = mh, s = 512;
    for (;;) {
      measure(s + 2);
      if (mw < 0) return false;
      if (!(mw < boxW && mh < boxH && ml <= lines)) break;
      // Remembers the last size that fitted, since the measurements are overwritten by the try
      // that ends the loop.
      s += 2, lastW = mw, lastH = mh;
      // A font size the layout cannot hold any more.
      if (s >= 32000) break;
    }
    size = s, blockW = lastW, blockH = lastH;
    return true;
  }
  if (mw > boxW || mh > boxH || ml > lines) {
    static const int kTail[] = {8, 7, 6, 5};
    int start = 512;
    // The block grows with the size, so the sizes well above the one where the
    // unwrapped text just fits all fail: start the descent a little above it.
    int32_t uw = 0, uh = 0, ul = 0;
    // Layout width 0 measures the text without wrapping, which makes the block's width comparable
    // with the box.
    KIVMacMeasureText(t, fontName, 512, flags, 0, uw, uh, ul);
    if (uw > 0 && uh > 0) {
      // For an unwrapped block of 2000 x 600 and a box of 400 x 320 the smaller ratio is 0.2, so
      // the estimate is 512 * 0.2 * 1.1 = 112.64 and the guess 114.
      const double estimate = 512.0 * std::min(double(boxW) / uw, double(boxH) / uh) * 1.1;
      int guess = (int(estimate) / 2) * 2 + 2;
      // The guess is even and at least 12, so steps of 2 land exactly on 10, where the tail of
      // sizes takes over.
      if (guess < 12) guess = 12;
      if (guess < 512) {
        measure(guess);
        // A guess that already fits is too low: walk the whole way down instead.
        if (!(mw >= 0 && mw <= boxW && mh <= boxH && ml == lines)) start = guess;
      }
    }
    // The sizes tried are the even ones down to 10, then 8, 7, 6 and 5; after 5 the size becomes 0
    // and ends the loop.
    for (int s = start; s >= 5;) {
      measure(s);
      if (mw < 0) return false;
      if (mw <= boxW && mh <= boxH && ml == lines) {
        size = s, blockW = mw, blockH = mh;
        return true;
      }
      if (s > 10) s -= 2;
      else if (s == 10) s = kTail[0];
      else s = s == 5 ? 0 : s - 1;
    }
    // Not even size 5 fits, so RenderText leaves the text out.
    return false;
  }
  size = 512, blockW = mw, blockH = mh;
  return true;
}

// Positions 0 to 8 run row by row from the upper left. A 380 x 60 block on a 1000 x 800 photo with
// insets 25 and 20 goes to (25, 720) at position 6 and to (595, 370) at position 5. Centred
// columns and rows ignore the inset.
void Watermarker::PlaceBlock(int32_t w, int32_t h, int32_t insetX, int32_t insetY, int32_t bw, int32_t bh,
                             int32_t& x, int32_t& y) const {
  if (position < 0 || position > 8) {
    x = y = 0;
    return;
  }
  const int col = position % 3, row = position / 3;
  // Worked out in 64 bits because a stored inset can be as large as an int, and then limited to
  // what the drawing call takes.
  const int64_t px = col == 0 ? insetX : col == 1 ? int64_t(w / 2) - bw / 2 : int64_t(w) - insetX - bw;
  const int64_t py = row == 0 ? insetY : row == 1 ? int64_t(h / 2) - bh / 2 : int64_t(h) - insetY - bh;
  x = int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX));
  y = int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX));
}

void Watermarker::RenderText(KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc, CSequence* sequence) {
  if (!drawText || !bitmap) return;
  // Expanded in a copy, so the template keeps its variables for the next photo.
  std::string t = text;
  KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
  ExpandVariablesForImage(&prefs, sequence, info, iptc, false, false, false, false, nullptr, false, t);
  // Done after the expansion, so line breaks that come in with a variable's value are converted
  // too.
  t = NormaliseLineEnds(t);
  if (t.empty()) return;
  const int32_t W = bitmap->width, H = bitmap->height;
  int32_t ix = 0, iy = 0, bw = 0, bh = 0;
  TextBox(W, H, ix, iy, bw, bh);
  int32_t size = 0, blockW = 0, blockH = 0;
  if (!FitText(t, bw, bh, size, blockW, blockH)) return;
  int32_t x = 0, y = 0;
  PlaceBlock(W, H, ix, iy, blockW, blockH, x, y);
  const int flags = StyleFlags(*this);
  // The drawing centres a block at x 0 across the layout width; laid out in the
  // block's own width it stays at the edge.
  const int32_t layoutWidth = (flags & 1) && x == 0 ? blockW : bw;
  // The size search stops at 32000, so the cast to 16 bits keeps the value. Only the low byte of
  // the opacity counts: 256 draws as 0.
  KIVMacDrawTextInBitmap(bitmap, t, fontName, int16_t(size), flags, fontColor, opacity & 0xFF, x, y, layoutWidth);
}

// Returns the number of rectangles filled in, 0 when no anchor is set or the logo has no size. The
// scale type applies only when the anchors add up to 1; otherwise the logo is limited to a third
// of the photo and repeated at each anchor.
int Watermarker::LogoRects(int32_t W, int32_t H, int32_t lw, int32_t lh, WatermarkRect out[9]) const {
  int sum = 0;
  for (int a : anchors) sum += a;
  if (sum <= 0 || lw <= 0 || lh <= 0) return 0;
  auto fit = [&](double targetW, double targetH, int32_t& w, int32_t& h) {
    // Only ever shrinks: a logo that is within the target both ways keeps its size.
    if (targetW < w || targetH < h) {
      double target = targetW;
      // Picks the side that limits the scale. For a target of 333 x 266, a 600 x 300 logo would be
      // 166.5 high at full width, so 333 is used; a 300 x 600 logo would be 666 high, so 266 is
      // used.
      if (targetH < h * (targetW / w)) target = targetH;
      KIVFitSize(w, h, int32_t(target));
    }
  };
  int32_t w = lw, h = lh;
  if (sum == 1 && scaleLogoType >= 1 && scaleLogoType <= 3) {
    int anchor = 0;
    while (!anchors[anchor]) ++anchor;
    // Type 3 covers the whole photo whatever the anchor, without keeping the logo's proportions.
    if (scaleLogoType == 3) {
      out[0] = {0, 0, W, H};
      return 1;
    }
    // Type 2 sizes the logo to the photo's longer side, but only at the centre anchor; at another
    // anchor the logo keeps its own size.
    if (scaleLogoType == 2 && anchor == 4) {
      KIVFitSize(w, h, std::max(W, H));
      out[0] = {W / 2 - w / 2, H / 2 - h / 2, w, h};
      return 1;
    }
    if (scaleLogoType == 1) fit(W, H, w, h);
    const int col = anchor % 3, row = anchor / 3;
    // A single scaled logo sits flush with the photo's edges; drawNearEdges is not consulted here.
    out[0] = {col == 0 ? 0 : col == 1 ? W / 2 - w / 2 : W - w, row == 0 ? 0 : row == 1 ? H / 2 - h / 2 : H - h, w, h};
    return 1;
  }
  fit(W / 3, H / 3, w, h);
  int n = 0;
  for (int i = 0; i < 9; ++i) {
    if (!anchors[i]) continue;
    const int col = i % 3, row = i / 3;
    WatermarkRect r{0, 0, w, h};
    if (drawNearEdges) {
      r.x = col == 0 ? 0 : col == 1 ? W / 2 - w / 2 : W - w;
      r.y = row == 0 ? 0 : row == 1 ? H / 2 - h / 2 : H - h;
    } else {
      // Centres the logo in its third of the photo: at a width of 900 the centres are 150, 450 and
      // 750, so a 200 wide logo in the left column starts at 50. Near the edges it would start at
      // 0.
      r.x = W / 2 + (col - 1) * (W / 3) - w / 2;
      r.y = H / 2 + (row - 1) * (H / 3) - h / 2;
    }
    out[n++] = r;
  }
  return n;
}

void Watermarker::RenderImageLogo(KIVBitmapBase* bitmap) {
  if (!drawImageLogo || !bitmap) return;
  int sum = 0;
  for (int a : anchors) sum += a;
  // Tested at every call, so the file has to be present even when its image is already held in
  // m_logo.
  if (sum <= 0 || imageLogoPath.empty() || !DiskUtils::PathExists(imageLogoPath)) return;
  if (!m_logoRead) {
    // Read once per record, also when it cannot be read.
    m_logo = std::make_unique<KIVAlphaBitmap>(imageLogoPath.c_str());
    m_logoRead = true;
  }
  WatermarkRect rects[9];
  const int n = LogoRects(bitmap->width, bitmap->height, m_logo->GetWidth(), m_logo->GetHeight(), rects);
  // The low byte becomes a fraction: 128 gives about 0.5, 255 gives 1.
  const double alpha = (imageLogoOpacity & 0xFF) / 255.0;
  for (int i = 0; i < n; ++i) m_logo->DrawRect(bitmap, rects[i].x, rects[i].y, rects[i].w, rects[i].h, alpha);
}

void Watermarker::Render(KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc, CSequence* sequence) {
  RenderImageLogo(bitmap);
  RenderText(bitmap, info, iptc, sequence);
}

// Never returns null: settings that do not parse give a record with the defaults, which draws the
// default text.
std::unique_ptr<Watermarker> LoadWatermarker(const std::string& settingsXML) {
  auto w = std::make_unique<Watermarker>();
  w->LoadFromXMLString(settingsXML);
  return w;
}

void RenderWatermarkXML(const std::string& settingsXML, KIVBitmapBase* bitmap, KIVImageInfoRec* info,
                        IPTCRec* iptc, CSequence* sequence) {
  Watermarker w;
  w.LoadFromXMLString(settingsXML);
  w.Render(bitmap, info, iptc, sequence);
}
