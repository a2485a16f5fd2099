// The grid's paste commands without the widget: IPTC snapshots, the IPTC
// stationery pad and the crop clipboard, over the model's document and selection.
// The widget keeps which item the context menu opened on and passes it in; the
// model's listener hears the redraws, the busy bracket and the status words.
// Main thread only; the crop paste of a selection runs its worker on a thread of
// its own behind the progress window.
#pragma once

#include <cstdint>

#include "Browser/ContactSheetGridModel.h"

class IPTCRec;
class KIVPrefs;

class ContactSheetGridPaste {
 public:
  // `view` is the handle the stationery run reaches the grid through; neither is owned.
  ContactSheetGridPaste(ContactSheetGridModel& grid, ContactSheetViewRef view) : m_grid(grid), m_view(view) {}

  // ---- IPTC snapshots ----
  // Keeps the item's IPTC as the newest snapshot; nothing for kGridNoCell.
  void TakeSnapshot(uint32_t documentCell);
  // Pastes the snapshot into one item (its creation date stays); then redraws.
  void PasteSnapshotToCell(unsigned long snapshotIndex, unsigned long documentCell);
  // Into every selected shown item, with "Pasted n of m" words (`selectedShown` is m);
  // the status line then shows the selection again.
  void PasteSnapshotToSelection(unsigned long snapshotIndex, uint32_t selectedShown);
  // Snapshot 0 into the one selected item or into the whole selection.
  void PasteSnapshot(uint32_t selectedShown, uint32_t firstSelected);
  // Into the context item; into the whole selection when the item is one of several
  // selected and the user agrees (or holds Alt).
  void PasteSnapshotAtContext(unsigned long snapshotIndex, uint32_t contextCell, uint32_t selectedShown);

  // ---- IPTC stationery ----
  // Applies the pad to one item and saves it; says so when it could not be saved.
  void ApplyStationeryToCell(IPTCRec* stationery, unsigned long documentCell);
  // The saved pad, read with `prefs`, when it has fields to apply (caller disposes);
  // else null, after telling the user why.
  static IPTCRec* LoadFlaggedStationeryPad(KIVPrefs* prefs);
  void ApplyStationeryToSelection();
  // The pad to the context item, or to the whole selection as the snapshot paste does.
  void ApplyStationeryAtContext(uint32_t contextCell, uint32_t selectedShown);
  // The stationery run's one-item step: the pad to that cell of the view's grid.
  static void ApplyStationeryToViewCell(ContactSheetViewRef view, IPTCRec* stationery, uint32_t documentCell);

  // ---- Crops ----
  // Copies the item's crop to the crop clipboard; a full frame is no crop.
  void CopyCrop(uint32_t contextCell);
  void PasteCrop(uint32_t contextCell);
  // The clipboard crop to every selected item behind the progress window.
  void PasteCropToSelection();

 private:
  void NeedsDisplay();
  ContactSheetGridModel& m_grid;
  ContactSheetViewRef m_view;
};
