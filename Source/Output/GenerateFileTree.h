// The disc layout of a burn: which selected photos go on the disc about to be
// burned (in selection order, until the next one does not fit) and the folder tree
// their files take on it, beside the user's additional files. Any thread; one
// layout per object.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CSKDoc;
class KIVPrefs;

struct file_object_type {
  virtual ~file_object_type() = default;
  std::string name;        // on the disc
  std::string sourcePath;  // the file to copy
  bool operator<(const file_object_type& other) const { return name < other.name; }
};

struct extension_path_type {
  virtual ~extension_path_type() = default;
  std::string extension;
  std::string sourcePath;
  bool operator<(const extension_path_type& other) const { return extension < other.extension; }
};

// Disc folder ("" the root, else "A/B/") to its files.
using BurnFileTree = std::map<std::string, std::set<file_object_type>>;

// What the layout asks about one photo; the document answers in the program, a
// table in the tests.
struct BurnPhotoFiles {
  std::string path;
  std::vector<std::string> attached;  // full paths of the files travelling with it
  bool hasCompanion = false;
  std::string companionPath;
  std::vector<std::string> companionAttached;
};

class BurnPhotoSource {
 public:
  virtual ~BurnPhotoSource() = default;
  virtual BurnPhotoFiles PhotoFiles(uint32_t cell) = 0;
};

// The contact-sheet document's answers (its deep image information).
class DocumentBurnSource : public BurnPhotoSource {
 public:
  // The answers read the image-library snapshot `prefs` (a store's, which outlives
  // the source).
  DocumentBurnSource(CSKDoc* document, KIVPrefs& prefs) : m_document(document), m_prefs(prefs) {}
  BurnPhotoFiles PhotoFiles(uint32_t cell) override;

 private:
  CSKDoc* m_document;
  KIVPrefs& m_prefs;
};

class GenerateFileTree {
 public:
  GenerateFileTree(const std::vector<uint32_t>& selectedPhotos, BurnPhotoSource& document, bool firstDisc);
  virtual ~GenerateFileTree() = default;

  // Lays out one disc from `startIndex`; false when the additional files do not fit
  // or a name cannot be made unique. `lastIndex` is the last photo placed, and
  // `placedAny` tells whether any photo was (the start index alone cannot say).
  bool GenerateDisc(uint32_t startIndex, uint64_t capacity, int parentLevels, int rawPlusJpegOption,
                    bool includeSoundFiles, uint32_t& lastIndex, bool* placedAny = nullptr);
  // The photo's files appended to `paths` and its disc cost in bytes.
  uint64_t CollectItemFiles(uint32_t index, int rawPlusJpegOption, bool includeSoundFiles,
                            std::vector<std::string>& paths);
  const BurnFileTree& Tree() const { return m_tree; }

  // The cost of one file: each fork raised to whole 2048-byte blocks, plus 700.
  static uint64_t FileCost(int64_t dataSize, int64_t resourceSize);
  // The disc folder of a source folder kept `levels` deep below its volume root.
  static std::string DiscFolder(const std::string& sourceFolder, int levels);

 private:
  static void PlaceFiles(const std::vector<std::string>& paths, int levels, BurnFileTree& out);
  bool MergeTree(const BurnFileTree& tree);

  BurnFileTree m_tree;
  const std::vector<uint32_t> m_selectedPhotos;  // a copy: callers pass temporaries
  BurnPhotoSource& m_document;
  bool m_firstDisc;
};
