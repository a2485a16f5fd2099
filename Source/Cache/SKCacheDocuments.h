// What the image cache needs of the documents and their viewers: the open
// documents, the items their viewers need now or want precached, the item record of
// a cell, and the cell's thumbnail or preview through its item record. The document
// model installs its implementation when it starts; until then the null one answers
// "no documents". Main thread only (the pump's passes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "KIV/KIVBitmapBase.h"

class KIVPrefs;

// One item a viewer needs or a precacher wants.
struct DocumentItem {
  DocumentHandle* document = nullptr;
  uint32_t cell = 0;
  uint32_t priority = 0;  // compared unsigned; smaller is more urgent
  int32_t size = 0;       // pixels
  uint32_t displayProfileID = 0;
  bool thumbnail = true;  // else preview
  bool primary = false;   // thumbnail grids and the one-up preview
  bool secondary = false; // the gallery of the preview window
};

class SKCacheDocuments {
 public:
  virtual ~SKCacheDocuments() = default;
  // Every open contact-sheet document; none by default (the document layer lists the application's).
  virtual void GetDocuments(std::vector<DocumentHandle*>& out);
  // Appends what the document's registered viewers need now.
  virtual void QueryNeededDocumentItems(DocumentHandle*, std::vector<DocumentItem>&) {}
  // Appends what the document's precachers want next.
  virtual void QueryPrecachedDocumentItems(DocumentHandle*, std::vector<DocumentItem>&) {}
  // The folder path and path key of the cell's item record; false when the cell has none.
  virtual bool CachedImageAt(DocumentHandle*, uint32_t /*cell*/, std::string& /*folderPath*/, std::string& /*pathKey*/) {
    return false;
  }
  // The cell's thumbnail or preview through its item record (and SKCache::GetBitmap).
  virtual KIVBitmapBasePtr ItemThumbnailBitmap(KIVPrefs*, DocumentHandle*, uint32_t /*cell*/, int32_t /*size*/,
                                               uint8_t /*hints*/, uint32_t /*displayProfileID*/) {
    return {};
  }
  virtual KIVBitmapBasePtr ItemPreviewBitmap(KIVPrefs*, DocumentHandle*, uint32_t /*cell*/, int32_t /*size*/,
                                             uint8_t /*hints*/, uint32_t /*displayProfileID*/) {
    return {};
  }
};

// Installs the documents' implementation (not owned; null restores the null one).
void SKCacheSetDocuments(SKCacheDocuments* documents);
SKCacheDocuments& SKCacheGetDocuments();
