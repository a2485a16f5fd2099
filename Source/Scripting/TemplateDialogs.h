// The program side of the template dialogs: the owner objects that answer the
// queries of an upload template's dialog and of a web-gallery template's dialog
// about the photos being sent or exported. The windows themselves are the
// scripted-dialog layer's; these objects run without one too (tools, tests).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Scripting/RubyContext.h"
#include "Variables/CSequence.h"

class CSKDoc;
class CWnd;

// The photo queries both dialogs answer: image indices count from 1.
class TemplatePhotoQueries : public RubyToCppQueryHandler {
 public:
  TemplatePhotoQueries(CSKDoc* document, std::vector<uint32_t> cells);
  uint32_t GetDocumentCell(int64_t index, const std::string& query) const;
  size_t NumCells() const { return m_cells.size(); }
  CSKDoc* Document() const { return m_document; }
  const std::vector<uint32_t>& Cells() const { return m_cells; }

 protected:
  // The text expanded for the photo; empty (and logged) without image information.
  std::string ExpandVars(const std::string& query, const std::string& text, int64_t index, bool refreshSequence);
  void SetVars(int64_t index, const RubyQueryParam& values);

  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  CSequence m_sequence;
};

class TemplateFileUploadDialog : public TemplatePhotoQueries {
 public:
  TemplateFileUploadDialog(CSKDoc* document, std::vector<uint32_t> cells, std::string templateName,
                           bool configureOnly, CWnd* parent = nullptr);
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;

  // Turns the spec into the upload records and prepares and queues the photos;
  // throws DynQueryException (nothing prepared) for an unknown value.
  static void kickoff_upload(const RubyQueryParam& spec, bool isFTP, CWnd* parent, CSKDoc* document,
                             const std::vector<uint32_t>& cells);
  // The number of kickoffs this dialog made.
  int Kickoffs() const { return m_kickoffs; }

  // The user's folder, then the built-in one.
  static std::string UserTemplateFolder();
  static std::string BuiltinTemplateFolder();

 private:
  std::string m_templateName;
  bool m_configureOnly;
  CWnd* m_parent;
  int m_kickoffs = 0;
};

class TemplateHTMLExportDialog : public TemplatePhotoQueries {
 public:
  TemplateHTMLExportDialog(CSKDoc* document, std::vector<uint32_t> cells);
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;

  static std::string UserTemplateFolder();
  static std::string BuiltinTemplateFolder();
};

// Options of one scaled gallery JPEG.
struct GalleryJPEGOptions {
  int quality = 0;  // clamped to 0..100
  bool isThumbnail = false;
  bool doWatermark = false;
  std::string watermarkSettings;
  bool preserveExif = false;
  bool preserveIptc = false;
  bool applyCrop = false;
  bool sharpen = false;
  bool convertToSRGB = false;
  bool subsampleChroma = false;
  static GalleryJPEGOptions FromHash(const RubyQueryParam& hash);
};

// The size that fits W x H inside the maximum, keeping the aspect and never
// enlarging.
void FitInside(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Writes the photo of the cell scaled to fit inside the maximum as a JPEG at the
// path (an existing file there is replaced); the written size, or false.
bool GenerateScaledJPEG(CSKDoc* document, uint32_t cell, const std::string& path, int maxWidth, int maxHeight,
                        const GalleryJPEGOptions& options, int& width, int& height);
