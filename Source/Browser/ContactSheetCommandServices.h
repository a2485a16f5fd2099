// The services of other subsystems that the contact-sheet grid starts on its
// selection or on one item: batch dialogs, output, upload, preview, slide show, GPS,
// and IPTC Info. The services call the runners they were made with, which the
// executable's start-up gathers from the subsystems in one place; a command whose
// runner is missing logs the request and does nothing, so a command of a missing
// subsystem is a harmless no-op. The view is passed as its handle, the grid's
// model, through which the runners reach the selection. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

class CSKDoc;
class CItemViewer;

// The preview window's opener.
using PreviewRunner = uint32_t (*)(ContactSheetViewRef view, CSKDoc* document, uint32_t documentCell);

// The openers of the commands over the selection.
enum class SheetTool : int {
  EmbedICCProfiles,
  ExtractPreviews,
  RotateJPEGsLosslessly,
  AdjustCaptureTimes,
  MaskUnmask,
  SetDPI,
  UpdateIPTCXMP,
  RevertRawFiles,
  RemapColorClassToRating,
  RemapRatingToColorClass,
  ConvertRawToDng,
  DeleteMetadata,
  ConvertIptcTextEncodings,
  ExportHTML,
  BatchRemoveCrops,
  SetGPSCoordinates,
  ImportGPSCoordinates,
  SetGPSHome,
  Count
};
using SheetToolRunner = void (*)(ContactSheetViewRef view);

// The openers of the commands on one cell or, with cell -1, the selection.
enum class SheetCellCommand : int {
  RenamePhotos,
  CopyPhotos,
  SavePhotosAs,
  SendPhotosViaEmail,
  ShowMaps,
  SetGPSCoordinates,
  Count
};
using SheetCellRunner = void (*)(ContactSheetViewRef view, uint32_t documentCell);
// The upload commands: cell -1 for the selection, and the template to preselect.
using FileUploadRunner = void (*)(ContactSheetViewRef view, uint32_t documentCell, const std::string& templateName,
                                  bool useLastSettings, bool configureOnly);

// IPTC Info's launcher.
using IPTCInfoRunner = void (*)(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer);

// The slide show's opener.
using SlideshowRunner = void (*)(ContactSheetViewRef view, CSKDoc* document, const std::vector<int32_t>& cells);

// The custom sort dialog (true after OK, *slot the position last chosen) and the code
// of a custom editor slot.
using CustomSortDialogRunner = bool (*)(int* slot);
using CustomEditorCodeRunner = uint32_t (*)(unsigned slot);

// What a services object calls: one opener per command, null where the executable
// has none. A plain value, so a test may hand over a copy with one opener cleared.
struct ContactSheetCommandRunners {
  SheetToolRunner tools[static_cast<int>(SheetTool::Count)] = {};
  SheetCellRunner cells[static_cast<int>(SheetCellCommand::Count)] = {};
  FileUploadRunner fileUpload = nullptr;
  IPTCInfoRunner iptcInfo = nullptr;
  PreviewRunner preview = nullptr;
  SlideshowRunner slideshow = nullptr;
  CustomSortDialogRunner customSort = nullptr;
  CustomEditorCodeRunner editorCode = nullptr;

  SheetToolRunner& operator[](SheetTool tool) { return tools[static_cast<int>(tool)]; }
  SheetCellRunner& operator[](SheetCellCommand command) { return cells[static_cast<int>(command)]; }
  SheetToolRunner operator[](SheetTool tool) const { return tools[static_cast<int>(tool)]; }
  SheetCellRunner operator[](SheetCellCommand command) const { return cells[static_cast<int>(command)]; }
};

class ContactSheetCommandServices {
 public:
  // Without runners every command logs its request and does nothing.
  ContactSheetCommandServices() = default;
  explicit ContactSheetCommandServices(const ContactSheetCommandRunners& runners) : m_runners(runners) {}
  virtual ~ContactSheetCommandServices() = default;

  // The openers this object calls; a test may clear one part-way.
  ContactSheetCommandRunners& Runners() { return m_runners; }

  // Photo output. A cell of -1 means the selection.
  virtual void RenamePhotos(ContactSheetViewRef view, uint32_t documentCell);
  virtual void CopyPhotos(ContactSheetViewRef view, uint32_t documentCell);
  virtual void SavePhotosAs(ContactSheetViewRef view, uint32_t documentCell);
  virtual void SendPhotosViaEmail(ContactSheetViewRef view, uint32_t documentCell);
  // Batch photo tools over the selection.
  virtual void EmbedICCProfiles(ContactSheetViewRef view);
  virtual void ExtractPreviews(ContactSheetViewRef view);
  virtual void RotateJPEGsLosslessly(ContactSheetViewRef view);
  virtual void AdjustCaptureTimes(ContactSheetViewRef view);
  virtual void MaskUnmask(ContactSheetViewRef view);
  virtual void SetDPI(ContactSheetViewRef view);
  virtual void UpdateIPTCXMP(ContactSheetViewRef view);
  virtual void RevertRawFiles(ContactSheetViewRef view);
  virtual void RemapColorClassToRating(ContactSheetViewRef view);
  virtual void RemapRatingToColorClass(ContactSheetViewRef view);
  virtual void ConvertRawToDng(ContactSheetViewRef view);
  virtual void DeleteMetadata(ContactSheetViewRef view);
  // IPTC editing.
  virtual void ConvertIptcTextEncodings(ContactSheetViewRef view);
  virtual void RunIPTCInfo(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer);
  // Upload and web export; cell -1 means the selection.
  virtual void ExportHTML(ContactSheetViewRef view);
  // With useLastSettings the photo goes with the last upload settings (the dialog only
  // when they cannot be used); configureOnly opens the dialog to edit settings only.
  virtual void FileUpload(ContactSheetViewRef view, uint32_t documentCell, const std::string& templateName,
                          bool useLastSettings = false, bool configureOnly = false);
  // Preview: removing the crops of the selection, and the preview window, which
  // answers the document cell it showed last (-1 when none).
  virtual void BatchRemoveCrops(ContactSheetViewRef view);
  virtual uint32_t RunPreview(ContactSheetViewRef view, CSKDoc* document, uint32_t documentCell);
  // Slide show over the cells (display order).
  virtual void RunSlideshow(ContactSheetViewRef view, CSKDoc* document, const std::vector<int32_t>& cells);
  // GPS.
  virtual void SetGPSCoordinates(ContactSheetViewRef view);
  // The preview's Set GPS Coordinates: that one photo only.
  virtual void SetGPSCoordinatesForItem(ContactSheetViewRef view, uint32_t documentCell);
  virtual void ImportGPSCoordinates(ContactSheetViewRef view);
  virtual void SetGPSHome(ContactSheetViewRef view);
  virtual void ShowMaps(ContactSheetViewRef view, uint32_t documentCell);
  // Preferences and application dialogs: the custom-sort dialog (false when
  // cancelled; *slot the slot last chosen) and the type code of a custom editor slot
  // (false when the slot has none).
  virtual bool RunCustomSortDialog(int* slot);
  virtual bool GetCustomEditorTypeCode(int slot, uint32_t* typeCode);

 private:
  void RunTool(SheetTool tool, ContactSheetViewRef view, const char* service);
  void RunCell(SheetCellCommand command, ContactSheetViewRef view, uint32_t documentCell, const char* service);

  ContactSheetCommandRunners m_runners;
};

// The services the executable's start-up handed over in its ProgramServices
// (Foundation/ProgramServices.h), or, when it handed over none, ones that log every
// request (a grid may be handed others).
ContactSheetCommandServices& GetContactSheetCommandServices();
