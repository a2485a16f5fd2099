// The program side of the template dialogs: the owner objects that answer the
// queries of an upload template's dialog and of a web-gallery template's dialog
// about the photos being sent or exported. The windows themselves are the
// scripted-dialog layer's; these objects run without one too (tools, tests).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Scripting/RubyContext.h"
#include "Variables/CSequence.h"

class CSKDoc;
class JPEGSizingThread;
class KIVPrefs;
class SettingsStore;

// The photo queries both dialogs answer: image indices count from 1. The photos are
// read with the store's image-library snapshot as each query comes.
class TemplatePhotoQueries : public RubyToCppQueryHandler {
 public:
  TemplatePhotoQueries(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells);
  uint32_t GetDocumentCell(int64_t index, const std::string& query) const;
  size_t NumCells() const { return m_cells.size(); }
  CSKDoc* Document() const { return m_document; }
  const std::vector<uint32_t>& Cells() const { return m_cells; }

 protected:
  // The text expanded for the photo; empty (and logged) without image information.
  std::string ExpandVars(const std::string& query, const std::string& text, int64_t index, bool refreshSequence);
  void SetVars(int64_t index, const RubyQueryParam& values);

  SettingsStore& m_store;
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  CSequence m_sequence;
};

class TemplateConnectionSettingsDialog;
// Runs the account editor modally (the window that shows the upload dialog gives it).
using ConnectionSettingsRunner = void (*)(TemplateConnectionSettingsDialog& owner);

class TemplateFileUploadDialog : public TemplatePhotoQueries {
 public:
  // Without `connectionSettings` the script's request for the account editor does nothing.
  TemplateFileUploadDialog(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells,
                           std::string templateName, bool configureOnly, WindowHandle* parent = nullptr,
                           ConnectionSettingsRunner connectionSettings = nullptr);
  ~TemplateFileUploadDialog() override;
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;

  // Turns the settings into the upload records and prepares and queues the photos
  // with the store's snapshot; throws DynQueryException (nothing prepared) for an
  // unknown value.
  static void kickoff_upload(SettingsStore& store, const RubyQueryParam& settings, bool isFTP, WindowHandle* parent,
                             CSKDoc* document, const std::vector<uint32_t>& cells);
  // The number of kickoffs this dialog made.
  int Kickoffs() const { return m_kickoffs; }

  // The user's folder, then the built-in one.
  static std::string UserTemplateFolder();
  static std::string BuiltinTemplateFolder();

 private:
  void BackgroundComputeJPEGSize(int64_t index, const RubyQueryParam& settings);

  std::string m_templateName;
  bool m_configureOnly;
  WindowHandle* m_parent;
  ConnectionSettingsRunner m_connectionSettings;
  int m_kickoffs = 0;
  // Made by the first estimate request.
  std::unique_ptr<JPEGSizingThread> m_sizing;
};

// The estimate's box for a render size: kind 0 none, 1 box, 2 percent, 3 width and
// height; throws DynQueryException for an unknown scale type.
void UploadEstimateBox(const RubyQueryParam& settings, int32_t width, int32_t height, int32_t cropWidth,
                       int32_t cropHeight, int32_t& kind, int32_t& box);

// The account editor a template opens from its upload dialog.
class TemplateConnectionSettingsDialog : public RubyToCppQueryHandler {
 public:
  explicit TemplateConnectionSettingsDialog(std::string templateName) : m_templateName(std::move(templateName)) {}
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  const std::string& TemplateName() const { return m_templateName; }

 private:
  std::string m_templateName;
};

// A legacy stored connection blob in clear (it may hold NUL bytes); empty when none.
std::string ReadLegacyConnectionSettings(const std::string& key);
// The template search paths and the legacy connection blobs, which every upload
// template script may ask; false for other queries.
bool AnswerUploadTemplateFolderQuery(const std::string& name, std::vector<RubyQueryParam>& results);

class TemplateHTMLExportDialog : public TemplatePhotoQueries {
 public:
  TemplateHTMLExportDialog(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells);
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

// The width and height of an image file: the JPEG header's, else the image
// library's with `prefs`; false when neither reads the file.
bool ReadImageFileDimensions(KIVPrefs* prefs, const std::string& path, int& width, int& height);

// The file choosers a gallery template may open: the query's name, the type list,
// the panel's title and the key its last folder is remembered under.
struct GalleryFileChooser {
  const char* query;
  const char* typeList;
  const char* title;
  const char* key;
};
const std::vector<GalleryFileChooser>& GalleryFileChoosers();

// The size that fits W x H inside the maximum, keeping the aspect and never
// enlarging.
void FitInside(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Writes the photo of the cell scaled to fit inside the maximum as a JPEG at the
// path (an existing file there is replaced), read with the settings `base` and the
// options' EXIF choice; the written size, or false with the reason in words
// (nothing is left at the path then).
bool GenerateScaledJPEG(const KIVPrefs& base, CSKDoc* document, uint32_t cell, const std::string& path, int maxWidth,
                        int maxHeight, const GalleryJPEGOptions& options, int& width, int& height,
                        std::string* reason = nullptr);
