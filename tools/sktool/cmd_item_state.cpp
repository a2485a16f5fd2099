// sktool item-state and remove-crops: a photo's colour class, rating, tag,
// rotation and crop as the preview stores them, and Batch Remove Crop over the
// photos given (all selected, no question asked), each over a headless document
// of the photos' folder.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "Preview/MovieTime.h"
#include "KIV/KIVPrefs.h"
#include "Preview/BatchRemoveCrop.h"
#include "Settings/CPreferences.h"
#include "FolderSession.h"
#include "Sktool.h"

namespace {

using Session = sktool::FolderSession;

// Five numbers "L,T,R,B,A": the edges within 0..1 with left < right and top <
// bottom, the angle within -45..45 degrees.
bool ParseCrop(const std::string& text, KIVNormalizedCrop& crop) {
  double v[5];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t end = text.find(',', start);
    if ((end == std::string::npos) != (i == 4)) return false;
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) return false;
    char* stop = nullptr;
    errno = 0;
    v[i] = std::strtod(part.c_str(), &stop);
    if (errno != 0 || *stop != '\0' || !std::isfinite(v[i])) return false;
    start = end + 1;
  }
  for (int i = 0; i < 4; ++i)
    if (v[i] < 0 || v[i] > 1) return false;
  if (v[0] >= v[2] || v[1] >= v[3] || v[4] < -45 || v[4] > 45) return false;
  crop = KIVNormalizedCrop::Identity();
  crop.left = v[0], crop.top = v[1], crop.right = v[2], crop.bottom = v[3], crop.angle = v[4];
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_item_state, "item-state",
               "item-state FILE [--set-crop L,T,R,B,A] [--set-rotation Q]  -- the photo's colour class, rating, tag, "
               "rotation and crop as the preview stores them, after the changes asked for") {
  const sktool::Args files = sktool::Positional(args, {"--set-crop", "--set-rotation"});
  if (files.size() != 1) return sktool::Fail("item-state needs one FILE");
  std::string text;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  const bool setCrop = sktool::Flag(args, "--set-crop");
  if (setCrop && (!sktool::Option(args, "--set-crop", text) || !ParseCrop(text, crop)))
    return sktool::Fail("--set-crop needs L,T,R,B,A with 0 <= L < R <= 1, 0 <= T < B <= 1 and -45 <= A <= 45");
  int rotation = -1;
  if (sktool::Flag(args, "--set-rotation")) {
    if (!sktool::Option(args, "--set-rotation", text) || text.size() != 1 || text[0] < '0' || text[0] > '3')
      return sktool::Fail("--set-rotation needs 0-3");
    rotation = text[0] - '0';
  }
  Session session;
  std::string error;
  if (!session.Open(files, error)) return sktool::Fail(error);
  CSKDoc& doc = *session.document;
  const uint32_t cell = uint32_t(session.sheet.selected.front());
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  if (setCrop && !doc.SetItemNormalizedCrop(cell, true, prefs, &crop, true))
    return sktool::Fail("the crop could not be stored in " + files[0]);
  if (rotation >= 0) {
    for (int i = 0; i < 4 && doc.ItemRotation(cell, prefs) != rotation; ++i) doc.RotateItemCW(cell, prefs);
    if (doc.ItemRotation(cell, prefs) != rotation) return sktool::Fail("the rotation could not be stored in " + files[0]);
  }
  KIVNormalizedCrop shown = KIVNormalizedCrop::Identity();
  doc.ItemNormalizedCrop(cell, true, prefs, &shown);
  std::printf("colorClass: %d\n", int(doc.ItemColorClass(cell, prefs)));
  std::printf("rating: %d\n", int(doc.ItemRating(cell, prefs)));
  std::printf("tag: %d\n", doc.ItemTag(cell, prefs) ? 1 : 0);
  std::printf("rotation: %d\n", int(doc.ItemRotation(cell, prefs)));
  std::printf("crop: %.6g,%.6g,%.6g,%.6g,%.6g\n", shown.left, shown.top, shown.right, shown.bottom, shown.angle);
  if (doc.ItemIsAMovie(cell, prefs)) {
    SKImageInfoPtr info;
    doc.ItemImageInfoPtr(cell, info, prefs);
    if (info) {
      const KIVMovieTime start = RecordMovieTime(*info), poster = RecordPosterTime(*info);
      std::printf("movieTime: %lld/%d\n", static_cast<long long>(start.value), int(start.scale));
      std::printf("posterTime: %lld/%d\n", static_cast<long long>(poster.value), int(poster.scale));
    }
  }
  return 0;
}

SKTOOL_COMMAND(cmd_remove_crops, "remove-crops",
               "remove-crops FILE...  -- Batch Remove Crop over the photos (one folder), all selected, without "
               "its question; prints the closing message when photos kept their crop") {
  const sktool::Args files = sktool::Positional(args);
  if (files.empty()) return sktool::Fail("remove-crops needs at least one FILE");
  Session session;
  std::string error;
  if (!session.Open(files, error)) return sktool::Fail(error);
  BatchRemoveCrop(&session.sheet).Run();
  return 0;
}
