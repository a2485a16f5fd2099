// The portable half of the grid's paste commands: the worker that writes one crop
// to every item of a work list, and the stationery apply-to-selection run of the
// IPTC dialogs, reached through a function the dialogs install.
//
// Threads: PasteCropWorker's CWorker operations run on the run's own thread (the
// main thread waits in the progress window meanwhile); the stationery hook is
// installed and called on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"

class CSKDoc;
class IPTCRec;

// Capability bit of an item that takes a crop.
inline constexpr uint32_t kItemCapabilityCrop = 2;

// Writes the crop copied from the crop clipboard at construction to each listed
// item that takes a crop; the others are passed over.
class PasteCropWorker : public CWorker {
 public:
  // Neither is owned: the caller keeps the document and the list alive and
  // unchanged for the run. Copies the global KIVPrefs and the clipboard crop.
  PasteCropWorker(CSKDoc* document, const std::vector<uint32_t>* cells);

  // One item; an exception is logged and the item skipped. True always.
  bool DoWork() override;
  bool IsDone() override;
  int GetPercentComplete() override;
  // "Setting Crop on <done> of <count>"; unchanged on an exception.
  void GetProgressMessage(std::string& message) override;

  const KIVNormalizedCrop& Crop() const { return m_crop; }

 private:
  CSKDoc* m_document;
  const std::vector<uint32_t>* m_cells;
  uint32_t m_nextIndex = 0;
  KIVPrefs m_prefs;
  KIVNormalizedCrop m_crop;
};

// The IPTC dialogs' apply-to-selection run: checks which selected items of the
// view can take IPTC, asks or reports when some or none can, and applies the pad
// to the others behind the progress window. `progress` may be null.
using ApplyStationeryToSelectionFn = void (*)(KIVPrefs* prefs, void* progress, ContactSheetViewRef view,
                                              IPTCRec* stationery);
// Installs the dialogs' run (null restores the fallback, which applies the pad on
// the main thread to every selected item through ApplyStationeryToCellFn).
void SetApplyStationeryToSelectionFn(ApplyStationeryToSelectionFn fn);
void ApplyStationeryToSelection(KIVPrefs* prefs, void* progress, ContactSheetViewRef view, IPTCRec* stationery);

// How the fallback applies the pad to one document cell; the grid installs its own.
using ApplyStationeryToCellFn = void (*)(ContactSheetViewRef view, IPTCRec* stationery, uint32_t documentCell);
void SetApplyStationeryToCellFn(ApplyStationeryToCellFn fn);
