#include "Settings/PreferencesIPTCXMP.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/StringUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

namespace {

std::string FlagKey(const char* base, long index) { return StringPrintf("%s%ld", base, index); }


void LoadFlags(CPreferences* p, const char* base, int32_t (&flags)[kIPTCClearFlagCount]) {
  for (long n = 0; n < kIPTCClearFlagCount; ++n) flags[n] = p->GetInt(FlagKey(base, n), 1);
}

void SaveFlags(CPreferences* p, const char* base, const int32_t (&flags)[kIPTCClearFlagCount]) {
  for (long n = 0; n < kIPTCClearFlagCount; ++n) p->SetInt(FlagKey(base, n), flags[n]);
}

// The three sources must each be read once; anything else falls back to the
// built-in order.
void CheckReadOrder(uint16_t (&order)[3]) {
  bool seen[4] = {false, false, false, false};
  for (uint16_t o : order)
    if (o >= 1 && o <= 3) seen[o] = true;
  if (!(seen[1] && seen[2] && seen[3])) {
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
  }
}

}  // namespace

IPTCXMPGroupSettings::IPTCXMPGroupSettings() {
  for (int n = 0; n < kIPTCClearFlagCount; ++n) infoClearFlags[n] = sPadClearFlags[n] = sPadApplyClearFlags[n] = 1;
}

MetadataIOSettings& GetMetadataIOSettings() { return SettingsStore::Current().metadataIO; }

IPTCXMPGroupSettings& GetIPTCXMPGroupSettings() { return SettingsStore::Current().iptcXmp; }

void LoadIPTCXMPPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  MetadataIOSettings& m = GetMetadataIOSettings();
  LoadFlags(p, "IPTCInfoClearFlag", s.infoClearFlags);
  LoadFlags(p, "IPTCSPadClearFlag", s.sPadClearFlags);
  LoadFlags(p, "IPTCSPadApplyClearFlag", s.sPadApplyClearFlags);
  s.rawPlusJpegMetadataHandling = p->GetInt("RawPlusJpegMetadataHandling", 0);
  s.spellCheckCaption = p->GetBool("IPTCSpellCheckCaption", true);
  m.standardIPTCBeforeXMP = p->GetBool("IPTCXMP_StandardIPTCBeforeXMP", false);
  m.rawReadOrder[0] = static_cast<uint16_t>(p->GetInt("IPTCXMP_RawReadOrder1", 3));
  m.rawReadOrder[1] = static_cast<uint16_t>(p->GetInt("IPTCXMP_RawReadOrder2", 2));
  m.rawReadOrder[2] = static_cast<uint16_t>(p->GetInt("IPTCXMP_RawReadOrder3", 1));
  CheckReadOrder(m.rawReadOrder);
  m.standardAddIPTC = p->GetBool("IPTCXMP_StandardAddIPTC", true);
  m.standardAddEmbeddedXMP = p->GetBool("IPTCXMP_StandardAddEmbeddedXMP", true);
  m.rawAddIPTC = p->GetBool("IPTCXMP_RawAddIPTC", false);
  m.rawAddXMP = p->GetBool("IPTCXMP_RawAddXMP", false);
  m.rawDontUpdateEmbedded = p->GetBool("IPTCXMP_RawDontUpdateEmbedded", false);
  m.rawAddXMPSidecar = p->GetBool("IPTCXMP_RawAddXMPSidecar", true);
  m.rawUpdateXMPSidecarIfIPTC = p->GetBool("IPTCXMP_RawUpdateXMPSidecarIfIPTC", true);
  m.readEncoding = p->GetString("DefaultIPTCReadEncoding", "MACROMAN");
  m.writeEncoding = p->GetString("DefaultIPTCWriteEncoding", "UTF-8");
  s.lineEndings = p->GetInt("IPTCLineEndings", 0);
  s.readFirstIPTCRecordIfMultiple = p->GetInt("ReadFirstIPTCRecordIfMultiple", 0) != 0 ? 1 : 0;
  s.fieldSeparator = static_cast<signed char>(p->GetInt("IPTCFieldSeparator", 44) & 0xFF);
  const int32_t dateFormat = p->GetInt("IPTCInfoDateFormat", 0);
  s.infoDateFormat = dateFormat < 0 ? 0 : (dateFormat > 3 ? 3 : dateFormat);
  s.alwaysUseTodaysDate = p->GetInt("IPTCAlwaysUseTodaysDate", 0);
  s.addStructuredKeywordsToXMPHierarchicalFieldOnly =
      p->GetInt("IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly", 0) != 0 ? 1 : 0;
  s.lastIPTCLoadTypeWasIPT = p->GetBool("LastIPTCLoadTypeWasIPT", true);
  s.lastIPTCSaveTypeWasIPT = p->GetBool("LastIPTCSaveTypeWasIPT", true);
  // The conversion encodings of the IPTC dialogs default to the loaded ones.
  GetPreferencesGroupsLoaded().iptcEncodings = true;
}

void SaveIPTCXMPPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  const MetadataIOSettings& m = GetMetadataIOSettings();
  SaveFlags(p, "IPTCInfoClearFlag", s.infoClearFlags);
  SaveFlags(p, "IPTCSPadClearFlag", s.sPadClearFlags);
  SaveFlags(p, "IPTCSPadApplyClearFlag", s.sPadApplyClearFlags);
  p->SetInt("RawPlusJpegMetadataHandling", s.rawPlusJpegMetadataHandling);
  p->SetBool("IPTCSpellCheckCaption", s.spellCheckCaption);
  p->SetBool("IPTCXMP_StandardIPTCBeforeXMP", m.standardIPTCBeforeXMP);
  p->SetInt("IPTCXMP_RawReadOrder1", m.rawReadOrder[0]);
  p->SetInt("IPTCXMP_RawReadOrder2", m.rawReadOrder[1]);
  p->SetInt("IPTCXMP_RawReadOrder3", m.rawReadOrder[2]);
  p->SetBool("IPTCXMP_StandardAddIPTC", m.standardAddIPTC);
  p->SetBool("IPTCXMP_StandardAddEmbeddedXMP", m.standardAddEmbeddedXMP);
  p->SetBool("IPTCXMP_RawAddIPTC", m.rawAddIPTC);
  p->SetBool("IPTCXMP_RawAddXMP", m.rawAddXMP);
  p->SetBool("IPTCXMP_RawDontUpdateEmbedded", m.rawDontUpdateEmbedded);
  p->SetBool("IPTCXMP_RawAddXMPSidecar", m.rawAddXMPSidecar);
  p->SetBool("IPTCXMP_RawUpdateXMPSidecarIfIPTC", m.rawUpdateXMPSidecarIfIPTC);
  p->SetString("DefaultIPTCReadEncoding", m.readEncoding);
  p->SetString("DefaultIPTCWriteEncoding", m.writeEncoding);
  p->SetInt("IPTCLineEndings", s.lineEndings);
  p->SetInt("ReadFirstIPTCRecordIfMultiple", s.readFirstIPTCRecordIfMultiple);
  p->SetInt("IPTCFieldSeparator", static_cast<int32_t>(s.fieldSeparator));
  p->SetInt("IPTCInfoDateFormat", s.infoDateFormat);
  p->SetInt("IPTCAlwaysUseTodaysDate", s.alwaysUseTodaysDate);
  p->SetInt("IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly", s.addStructuredKeywordsToXMPHierarchicalFieldOnly);
  p->SetBool("LastIPTCLoadTypeWasIPT", s.lastIPTCLoadTypeWasIPT);
  p->SetBool("LastIPTCSaveTypeWasIPT", s.lastIPTCSaveTypeWasIPT);
}

void FillIPTCXMPSettings(IPTCXMPSettings& r) {
  if (AppUtils::IsApplicationTerminated()) return;
  const IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  const MetadataIOSettings& m = GetMetadataIOSettings();
  const FileHandlingSettings& f = GetFileHandlingSettings();
  r.readEncoding = m.readEncoding;
  r.writeEncoding = m.writeEncoding;
  r.iptcBeforeXMP = m.standardIPTCBeforeXMP;
  r.rawReadOrder1 = m.rawReadOrder[0];
  r.rawReadOrder2 = m.rawReadOrder[1];
  r.rawReadOrder3 = m.rawReadOrder[2];
  r.addIPTC = m.standardAddIPTC;
  r.addEmbeddedXMP = m.standardAddEmbeddedXMP;
  r.allowRawModification = f.allowRawModification;
  r.rawAddIPTC = m.rawAddIPTC;
  r.rawAddXMP = m.rawAddXMP;
  r.rawDontUpdateEmbedded = m.rawDontUpdateEmbedded;
  r.rawAddXMPSidecar = m.rawAddXMPSidecar;
  r.rawUpdateSidecarIfIPTC = m.rawUpdateXMPSidecarIfIPTC;
  r.lineEndings = static_cast<uint32_t>(s.lineEndings);
  r.spellCheckCaption = s.spellCheckCaption;
  r.readFirstRecordIfSeveral = static_cast<unsigned char>(s.readFirstIPTCRecordIfMultiple);
  r.alwaysUseTodaysDate = static_cast<unsigned char>(s.alwaysUseTodaysDate);
  r.structuredKeywordsToHierarchicalFieldOnly =
      static_cast<unsigned char>(s.addStructuredKeywordsToXMPHierarchicalFieldOnly);
  r.rawPlusJpegMetadataHandling = static_cast<uint32_t>(s.rawPlusJpegMetadataHandling);
  // Widened with its sign, as the window has always shown it.
  r.fieldSeparator = static_cast<uint32_t>(static_cast<int32_t>(s.fieldSeparator));
  r.dateFormat = static_cast<uint32_t>(s.infoDateFormat);
}

void ApplyIPTCXMPSettings(const IPTCXMPSettings& r) {
  if (AppUtils::IsApplicationTerminated()) return;
  IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  MetadataIOSettings& m = GetMetadataIOSettings();
  FileHandlingSettings& f = GetFileHandlingSettings();
  m.readEncoding = r.readEncoding;
  m.writeEncoding = r.writeEncoding;
  m.standardIPTCBeforeXMP = r.iptcBeforeXMP != 0;
  m.rawReadOrder[0] = static_cast<uint16_t>(r.rawReadOrder1 & 0xFFFF);
  m.rawReadOrder[1] = static_cast<uint16_t>(r.rawReadOrder2 & 0xFFFF);
  m.rawReadOrder[2] = static_cast<uint16_t>(r.rawReadOrder3 & 0xFFFF);
  m.standardAddIPTC = r.addIPTC != 0;
  m.standardAddEmbeddedXMP = r.addEmbeddedXMP != 0;
  f.allowRawModification = r.allowRawModification != 0;
  m.rawAddIPTC = r.rawAddIPTC != 0;
  m.rawAddXMP = r.rawAddXMP != 0;
  m.rawDontUpdateEmbedded = r.rawDontUpdateEmbedded != 0;
  m.rawAddXMPSidecar = r.rawAddXMPSidecar != 0;
  m.rawUpdateXMPSidecarIfIPTC = r.rawUpdateSidecarIfIPTC != 0;
  s.lineEndings = static_cast<int32_t>(r.lineEndings);
  s.spellCheckCaption = r.spellCheckCaption != 0;
  s.readFirstIPTCRecordIfMultiple = r.readFirstRecordIfSeveral;
  s.alwaysUseTodaysDate = r.alwaysUseTodaysDate;
  s.addStructuredKeywordsToXMPHierarchicalFieldOnly = r.structuredKeywordsToHierarchicalFieldOnly;
  s.rawPlusJpegMetadataHandling = static_cast<int32_t>(r.rawPlusJpegMetadataHandling);
  s.fieldSeparator = static_cast<signed char>(r.fieldSeparator & 0xFF);
  s.infoDateFormat = static_cast<int32_t>(r.dateFormat);
}
