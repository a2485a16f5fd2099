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
#include "KIV/KIVPrefs.h"
#include "Preview/BatchRemoveCrop.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"

namespace {

// OK-only boxes print; questions are answered Cancel (none is asked here).
class PrintingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '\n') c = ' ';
    std::printf("%s: %s\n", (flags & 0xF) == 0 ? "message" : "question", shown.c_str());
    return (flags & 0xF) == 0 ? 1 : 2;
  }
  int DoModal(CDialog&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// Alt is held: the batch runs without its question.
class OptionHeld : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

class Sheet : public ContactSheetViewBridge {
 public:
  void SelectNone(ContactSheetViewRef) override { selected.clear(); }
  unsigned long CalcNumItemsSelected(ContactSheetViewRef) override { return selected.size(); }
  unsigned long GetNumItems(ContactSheetViewRef) override { return selected.size(); }
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef, unsigned long v) override {
    return v < selected.size() ? selected[v] : static_cast<unsigned long>(-1);
  }
  void FinishSelectionWithCount(ContactSheetViewRef, unsigned long, bool) override {}
  void SelectedCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override { *cells = selected; }
  void AllCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override { *cells = selected; }
  CSKDoc* Document(ContactSheetViewRef) override { return document; }
  void UpdateAll(ContactSheetViewRef) override {}
  void SetTopLeftCellAndUpdate(ContactSheetViewRef, unsigned long) override {}
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef) override { return nullptr; }

  CSKDoc* document = nullptr;
  std::vector<unsigned long> selected;
};

struct Session {
  PrintingBoxes boxes;
  OptionHeld keys;
  Sheet sheet;
  std::unique_ptr<CSKDoc> document;
  bool kivStarted = false;

  Session() {
    SetAfxMessageBoxSeam(&boxes);
    AppUtils::SetNativeSeam(&keys);
    CPreferences::GetPreferences();
    ContactSheetViewSetBridge(&sheet);
  }
  ~Session() {
    ContactSheetViewSetBridge(nullptr);
    document.reset();
    if (kivStarted) {
      SKCache::ShutdownCache();
      KIVTerminate();
    }
    CPreferences::TerminatePreferences();
    AppUtils::SetNativeSeam(nullptr);
    SetAfxMessageBoxSeam(nullptr);
  }

  // The photos of one folder, all selected; false with `error` set otherwise.
  bool Open(const std::vector<std::string>& paths, std::string& error) {
    std::string folder;
    for (const std::string& path : paths) {
      const size_t slash = path.rfind('/');
      const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
      if (!folder.empty() && dir != folder) {
        error = "the photos must be in one folder";
        return false;
      }
      folder = dir;
      if (!DiskUtils::PathExists(path)) {
        error = "no such file: " + path;
        return false;
      }
    }
    if (int status = KIVInit()) {
      error = "the image library did not start (" + std::to_string(status) + ")";
      return false;
    }
    kivStarted = true;
    SKCache::GetCache();
    document = std::make_unique<CSKDoc>();
    if (!document->SetDocumentPath(folder)) {
      error = "cannot open the folder " + folder;
      return false;
    }
    sheet.document = document.get();
    for (const std::string& path : paths) {
      const std::string name = path.substr(path.rfind('/') + 1);
      bool found = false;
      for (uint32_t cell : document->GetDocumentIDs())
        if (document->ItemName(cell) == name) {
          sheet.selected.push_back(cell);
          found = true;
          break;
        }
      if (!found) {
        error = "the folder does not list " + name;
        return false;
      }
    }
    return true;
  }
};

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
