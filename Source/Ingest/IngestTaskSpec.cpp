/*
 * Answers what an ingest task's copies need from its frozen settings: whether they use sequence
 * numbers, which destination folder they go to, and what the image library knows of a chosen file.
 * Primary and secondary folders share one builder, so they differ only in the base path. The task
 * keeps its own stationery record from construction to destruction.
 */
#include "Ingest/IngestTaskSpec.h"

#include "Cache/CCachedImage.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestFolderNames.h"
#include "KIV/KIV.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCStationery.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

bool IngestSpec::UsesSequenceNumbers() const {
  bool uses = RenameFiles() && HasSequenceVariable(GetRenameString());
  // Stationery counts only when the pad is applied. The task's own record then decides, and the
  // global pad is asked only when there is no record.
  if (!ApplyStationeryPad()) return uses;
  if (IPTCRec* record = GetStationeryRecord()) return uses || IPTCHaveSequenceVar(record);
  return uses || CSequence::StationeryHasSequenceVariable();
}

StandaloneIngestSpec::StandaloneIngestSpec(const IngestSettings& settings, const IPTCRec* stationery,
                                           const KIVPrefs& prefs)
    : m_settings(settings), m_prefs(prefs) {
  if (stationery) {
    m_stationery = IPTCNewRecord(stationery);
  } else {
    m_stationery = IPTCNewRecord();
    if (m_stationery) IPTC_XMP_Utils::LoadStationeryPad(&m_prefs, m_stationery);
  }
}

StandaloneIngestSpec::~StandaloneIngestSpec() {
  // Frees the record made in the constructor, which is why the class forbids copying.
  if (m_stationery) IPTCDisposeRecord(&m_stationery);
}

std::string StandaloneIngestSpec::DestFolder(const std::string& destination, const std::string& suffix, bool expand,
                                             const IngestVariableContext& context) const {
  return PathUtils::AppendPathComponent(
      destination, BuildIngestSubfolder(&m_prefs, UseDatedFolder(), UseFolderName(), suffix, GetFolderNameString(),
                                        expand, context));
}

std::string StandaloneIngestSpec::GetPrimaryDestFolder(const std::string& suffix, bool expand,
                                                       const IngestVariableContext& context) const {
  return DestFolder(GetPrimaryDestPath(), suffix, expand, context);
}

std::string StandaloneIngestSpec::GetSecondaryDestFolder(const std::string& suffix, bool expand,
                                                         const IngestVariableContext& context) const {
  return DestFolder(GetSecondaryDestPath(), suffix, expand, context);
}

std::string FileCopySpec::FullPath() const { return PathUtils::AppendPathComponent(scanRoot, relativePath); }

std::shared_ptr<KIVImageInfoRec> FileCopySpec::GetImageInfo(KIVPrefs* prefs) const {
  std::shared_ptr<KIVImageInfoRec> info;
  if (item) item->GetImageInfoPtr(prefs, info, false);
  return info;
}

bool FileCopySpec::IsRaw() const {
  bool raw = false;
  // Without an item or type code the answer is false; otherwise the lookup must return 0 and also
  // set the flag.
  return item && typeCode && KIVIsRawType(typeCode, &raw) == 0 && raw;
}
