/*
 * Stores the IPTC and XMP settings through a table of rows, mends values that are out of range,
 * and copies the settings to and from the flat IPTCXMPSettings record. The group record lives in
 * SettingsStore and contains the metadata read and write settings as its io member, so the two
 * getters give views of the same memory. Fill and Apply work only on memory: storing an applied
 * change takes a later SaveIPTCXMPPreferences. They also cover allowRawModification, which belongs
 * to the file handling group and has no row here.
 */
#include "Settings/PreferencesIPTCXMP.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using IPTCXMP = IPTCXMPGroupSettings;
using MetadataIO = MetadataIOSettings;

// The three flag accessors differ only in the array they reach. N has to equal the number at the
// end of the row's key, so kInfoFlag<12> goes with IPTCInfoClearFlag12; since the arrays hold the
// same type, a wrong index or a wrong accessor would still compile.
template <size_t N>
constexpr auto kInfoFlag = &SettingElement<IPTCXMP, &IPTCXMP::infoClearFlags, N>;
// Serves the IPTCSPadClearFlag keys, whose flags are stored apart from those of the info and apply
// sets.
template <size_t N>
constexpr auto kSPadFlag = &SettingElement<IPTCXMP, &IPTCXMP::sPadClearFlags, N>;
// Serves the IPTCSPadApplyClearFlag keys. These differ from the previous set by one word in the
// key, so check the key and the accessor together when editing a row.
template <size_t N>
constexpr auto kApplyFlag = &SettingElement<IPTCXMP, &IPTCXMP::sPadApplyClearFlags, N>;

// A member of the metadata read and write settings the group holds.
template <auto Member>
constexpr auto& IOField(IPTCXMP& group) {
  // The rows describe IPTCXMP, and a pointer to a member of MetadataIOSettings cannot be applied
  // to it directly. This function goes through io first and returns a reference, so the same
  // accessor can serve for reading and for writing.
  return group.io.*Member;
}
// Names the accessor's address so that a row can give just the member, as in
// kIO<&MetadataIO::rawAddIPTC>. The value type follows from the member and has to suit the row's
// SettingKind: bool for the switches, a string for the two encodings.
template <auto Member>
constexpr auto kIO = &IOField<Member>;
template <size_t N>
constexpr auto& ReadOrder(IPTCXMP& group) {
  // Reaches one place of the read order. N counts from 0 and the keys from 1:
  // IPTCXMP_RawReadOrder1 is ReadOrder<0>, with default 3, and IPTCXMP_RawReadOrder3 is
  // ReadOrder<2>, with default 1.
  return group.io.rawReadOrder[N];
}

// In the order the group is stored; the whole group goes into a settings archive.
constexpr SettingRow<IPTCXMP> kIPTCXMPRows[] = {
    {"IPTCInfoClearFlag0", SettingKind::Int, int32_t{1}, kInfoFlag<0>, kSettingArchived},
    {"IPTCInfoClearFlag1", SettingKind::Int, int32_t{1}, kInfoFlag<1>, kSettingArchived},
    {"IPTCInfoClearFlag2", SettingKind::Int, int32_t{1}, kInfoFlag<2>, kSettingArchived},
    {"IPTCInfoClearFlag3", SettingKind::Int, int32_t{1}, kInfoFlag<3>, kSettingArchived},
    {"IPTCInfoClearFlag4", SettingKind::Int, int32_t{1}, kInfoFlag<4>, kSettingArchived},
    {"IPTCInfoClearFlag5", SettingKind::Int, int32_t{1}, kInfoFlag<5>, kSettingArchived},
    {"IPTCInfoClearFlag6", SettingKind::Int, int32_t{1}, kInfoFlag<6>, kSettingArchived},
    {"IPTCInfoClearFlag7", SettingKind::Int, int32_t{1}, kInfoFlag<7>, kSettingArchived},
    {"IPTCInfoClearFlag8", SettingKind::Int, int32_t{1}, kInfoFlag<8>, kSettingArchived},
    {"IPTCInfoClearFlag9", SettingKind::Int, int32_t{1}, kInfoFlag<9>, kSettingArchived},
    {"IPTCInfoClearFlag10", SettingKind::Int, int32_t{1}, kInfoFlag<10>, kSettingArchived},
    {"IPTCInfoClearFlag11", SettingKind::Int, int32_t{1}, kInfoFlag<11>, kSettingArchived},
    {"IPTCInfoClearFlag12", SettingKind::Int, int32_t{1}, kInfoFlag<12>, kSettingArchived},
    {"IPTCInfoClearFlag13", SettingKind::Int, int32_t{1}, kInfoFlag<13>, kSettingArchived},
    {"IPTCInfoClearFlag14", SettingKind::Int, int32_t{1}, kInfoFlag<14>, kSettingArchived},
    {"IPTCInfoClearFlag15", SettingKind::Int, int32_t{1}, kInfoFlag<15>, kSettingArchived},
    {"IPTCInfoClearFlag16", SettingKind::Int, int32_t{1}, kInfoFlag<16>, kSettingArchived},
    {"IPTCInfoClearFlag17", SettingKind::Int, int32_t{1}, kInfoFlag<17>, kSettingArchived},
    {"IPTCInfoClearFlag18", SettingKind::Int, int32_t{1}, kInfoFlag<18>, kSettingArchived},
    {"IPTCInfoClearFlag19", SettingKind::Int, int32_t{1}, kInfoFlag<19>, kSettingArchived},
    {"IPTCInfoClearFlag20", SettingKind::Int, int32_t{1}, kInfoFlag<20>, kSettingArchived},
    {"IPTCInfoClearFlag21", SettingKind::Int, int32_t{1}, kInfoFlag<21>, kSettingArchived},
    {"IPTCInfoClearFlag22", SettingKind::Int, int32_t{1}, kInfoFlag<22>, kSettingArchived},
    {"IPTCInfoClearFlag23", SettingKind::Int, int32_t{1}, kInfoFlag<23>, kSettingArchived},
    {"IPTCInfoClearFlag24", SettingKind::Int, int32_t{1}, kInfoFlag<24>, kSettingArchived},
    {"IPTCInfoClearFlag25", SettingKind::Int, int32_t{1}, kInfoFlag<25>, kSettingArchived},
    {"IPTCInfoClearFlag26", SettingKind::Int, int32_t{1}, kInfoFlag<26>, kSettingArchived},
    {"IPTCInfoClearFlag27", SettingKind::Int, int32_t{1}, kInfoFlag<27>, kSettingArchived},
    {"IPTCInfoClearFlag28", SettingKind::Int, int32_t{1}, kInfoFlag<28>, kSettingArchived},
    {"IPTCInfoClearFlag29", SettingKind::Int, int32_t{1}, kInfoFlag<29>, kSettingArchived},
    {"IPTCInfoClearFlag30", SettingKind::Int, int32_t{1}, kInfoFlag<30>, kSettingArchived},
    {"IPTCInfoClearFlag31", SettingKind::Int, int32_t{1}, kInfoFlag<31>, kSettingArchived},
    {"IPTCInfoClearFlag32", SettingKind::Int, int32_t{1}, kInfoFlag<32>, kSettingArchived},
    {"IPTCInfoClearFlag33", SettingKind::Int, int32_t{1}, kInfoFlag<33>, kSettingArchived},
    {"IPTCInfoClearFlag34", SettingKind::Int, int32_t{1}, kInfoFlag<34>, kSettingArchived},
    {"IPTCInfoClearFlag35", SettingKind::Int, int32_t{1}, kInfoFlag<35>, kSettingArchived},
    {"IPTCInfoClearFlag36", SettingKind::Int, int32_t{1}, kInfoFlag<36>, kSettingArchived},
    {"IPTCInfoClearFlag37", SettingKind::Int, int32_t{1}, kInfoFlag<37>, kSettingArchived},
    {"IPTCInfoClearFlag38", SettingKind::Int, int32_t{1}, kInfoFlag<38>, kSettingArchived},
    {"IPTCInfoClearFlag39", SettingKind::Int, int32_t{1}, kInfoFlag<39>, kSettingArchived},
    {"IPTCSPadClearFlag0", SettingKind::Int, int32_t{1}, kSPadFlag<0>, kSettingArchived},
    {"IPTCSPadClearFlag1", SettingKind::Int, int32_t{1}, kSPadFlag<1>, kSettingArchived},
    {"IPTCSPadClearFlag2", SettingKind::Int, int32_t{1}, kSPadFlag<2>, kSettingArchived},
    {"IPTCSPadClearFlag3", SettingKind::Int, int32_t{1}, kSPadFlag<3>, kSettingArchived},
    {"IPTCSPadClearFlag4", SettingKind::Int, int32_t{1}, kSPadFlag<4>, kSettingArchived},
    {"IPTCSPadClearFlag5", SettingKind::Int, int32_t{1}, kSPadFlag<5>, kSettingArchived},
    {"IPTCSPadClearFlag6", SettingKind::Int, int32_t{1}, kSPadFlag<6>, kSettingArchived},
    {"IPTCSPadClearFlag7", SettingKind::Int, int32_t{1}, kSPadFlag<7>, kSettingArchived},
    {"IPTCSPadClearFlag8", SettingKind::Int, int32_t{1}, kSPadFlag<8>, kSettingArchived},
    {"IPTCSPadClearFlag9", SettingKind::Int, int32_t{1}, kSPadFlag<9>, kSettingArchived},
    {"IPTCSPadClearFlag10", SettingKind::Int, int32_t{1}, kSPadFlag<10>, kSettingArchived},
    {"IPTCSPadClearFlag11", SettingKind::Int, int32_t{1}, kSPadFlag<11>, kSettingArchived},
    {"IPTCSPadClearFlag12", SettingKind::Int, int32_t{1}, kSPadFlag<12>, kSettingArchived},
    {"IPTCSPadClearFlag13", SettingKind::Int, int32_t{1}, kSPadFlag<13>, kSettingArchived},
    {"IPTCSPadClearFlag14", SettingKind::Int, int32_t{1}, kSPadFlag<14>, kSettingArchived},
    {"IPTCSPadClearFlag15", SettingKind::Int, int32_t{1}, kSPadFlag<15>, kSettingArchived},
    {"IPTCSPadClearFlag16", SettingKind::Int, int32_t{1}, kSPadFlag<16>, kSettingArchived},
    {"IPTCSPadClearFlag17", SettingKind::Int, int32_t{1}, kSPadFlag<17>, kSettingArchived},
    {"IPTCSPadClearFlag18", SettingKind::Int, int32_t{1}, kSPadFlag<18>, kSettingArchived},
    {"IPTCSPadClearFlag19", SettingKind::Int, int32_t{1}, kSPadFlag<19>, kSettingArchived},
    {"IPTCSPadClearFlag20", SettingKind::Int, int32_t{1}, kSPadFlag<20>, kSettingArchived},
    {"IPTCSPadClearFlag21", SettingKind::Int, int32_t{1}, kSPadFlag<21>, kSettingArchived},
    {"IPTCSPadClearFlag22", SettingKind::Int, int32_t{1}, kSPadFlag<22>, kSettingArchived},
    {"IPTCSPadClearFlag23", SettingKind::Int, int32_t{1}, kSPadFlag<23>, kSettingArchived},
    {"IPTCSPadClearFlag24", SettingKind::Int, int32_t{1}, kSPadFlag<24>, kSettingArchived},
    {"IPTCSPadClearFlag25", SettingKind::Int, int32_t{1}, kSPadFlag<25>, kSettingArchived},
    {"IPTCSPadClearFlag26", SettingKind::Int, int32_t{1}, kSPadFlag<26>, kSettingArchived},
    {"IPTCSPadClearFlag27", SettingKind::Int, int32_t{1}, kSPadFlag<27>, kSettingArchived},
    {"IPTCSPadClearFlag28", SettingKind::Int, int32_t{1}, kSPadFlag<28>, kSettingArchived},
    {"IPTCSPadClearFlag29", SettingKind::Int, int32_t{1}, kSPadFlag<29>, kSettingArchived},
    {"IPTCSPadClearFlag30", SettingKind::Int, int32_t{1}, kSPadFlag<30>, kSettingArchived},
    {"IPTCSPadClearFlag31", SettingKind::Int, int32_t{1}, kSPadFlag<31>, kSettingArchived},
    {"IPTCSPadClearFlag32", SettingKind::Int, int32_t{1}, kSPadFlag<32>, kSettingArchived},
    {"IPTCSPadClearFlag33", SettingKind::Int, int32_t{1}, kSPadFlag<33>, kSettingArchived},
    {"IPTCSPadClearFlag34", SettingKind::Int, int32_t{1}, kSPadFlag<34>, kSettingArchived},
    {"IPTCSPadClearFlag35", SettingKind::Int, int32_t{1}, kSPadFlag<35>, kSettingArchived},
    {"IPTCSPadClearFlag36", SettingKind::Int, int32_t{1}, kSPadFlag<36>, kSettingArchived},
    {"IPTCSPadClearFlag37", SettingKind::Int, int32_t{1}, kSPadFlag<37>, kSettingArchived},
    {"IPTCSPadClearFlag38", SettingKind::Int, int32_t{1}, kSPadFlag<38>, kSettingArchived},
    {"IPTCSPadClearFlag39", SettingKind::Int, int32_t{1}, kSPadFlag<39>, kSettingArchived},
    {"IPTCSPadApplyClearFlag0", SettingKind::Int, int32_t{1}, kApplyFlag<0>, kSettingArchived},
    {"IPTCSPadApplyClearFlag1", SettingKind::Int, int32_t{1}, kApplyFlag<1>, kSettingArchived},
    {"IPTCSPadApplyClearFlag2", SettingKind::Int, int32_t{1}, kApplyFlag<2>, kSettingArchived},
    {"IPTCSPadApplyClearFlag3", SettingKind::Int, int32_t{1}, kApplyFlag<3>, kSettingArchived},
    {"IPTCSPadApplyClearFlag4", SettingKind::Int, int32_t{1}, kApplyFlag<4>, kSettingArchived},
    {"IPTCSPadApplyClearFlag5", SettingKind::Int, int32_t{1}, kApplyFlag<5>, kSettingArchived},
    {"IPTCSPadApplyClearFlag6", SettingKind::Int, int32_t{1}, kApplyFlag<6>, kSettingArchived},
    {"IPTCSPadApplyClearFlag7", SettingKind::Int, int32_t{1}, kApplyFlag<7>, kSettingArchived},
    {"IPTCSPadApplyClearFlag8", SettingKind::Int, int32_t{1}, kApplyFlag<8>, kSettingArchived},
    {"IPTCSPadApplyClearFlag9", SettingKind::Int, int32_t{1}, kApplyFlag<9>, kSettingArchived},
    {"IPTCSPadApplyClearFlag10", SettingKind::Int, int32_t{1}, kApplyFlag<10>, kSettingArchived},
    {"IPTCSPadApplyClearFlag11", SettingKind::Int, int32_t{1}, kApplyFlag<11>, kSettingArchived},
    {"IPTCSPadApplyClearFlag12", SettingKind::Int, int32_t{1}, kApplyFlag<12>, kSettingArchived},
    {"IPTCSPadApplyClearFlag13", SettingKind::Int, int32_t{1}, kApplyFlag<13>, kSettingArchived},
    {"IPTCSPadApplyClearFlag14", SettingKind::Int, int32_t{1}, kApplyFlag<14>, kSettingArchived},
    {"IPTCSPadApplyClearFlag15", SettingKind::Int, int32_t{1}, kApplyFlag<15>, kSettingArchived},
    {"IPTCSPadApplyClearFlag16", SettingKind::Int, int32_t{1}, kApplyFlag<16>, kSettingArchived},
    {"IPTCSPadApplyClearFlag17", SettingKind::Int, int32_t{1}, kApplyFlag<17>, kSettingArchived},
    {"IPTCSPadApplyClearFlag18", SettingKind::Int, int32_t{1}, kApplyFlag<18>, kSettingArchived},
    {"IPTCSPadApplyClearFlag19", SettingKind::Int, int32_t{1}, kApplyFlag<19>, kSettingArchived},
    {"IPTCSPadApplyClearFlag20", SettingKind::Int, int32_t{1}, kApplyFlag<20>, kSettingArchived},
    {"IPTCSPadApplyClearFlag21", SettingKind::Int, int32_t{1}, kApplyFlag<21>, kSettingArchived},
    {"IPTCSPadApplyClearFlag22", SettingKind::Int, int32_t{1}, kApplyFlag<22>, kSettingArchived},
    {"IPTCSPadApplyClearFlag23", SettingKind::Int, int32_t{1}, kApplyFlag<23>, kSettingArchived},
    {"IPTCSPadApplyClearFlag24", SettingKind::Int, int32_t{1}, kApplyFlag<24>, kSettingArchived},
    {"IPTCSPadApplyClearFlag25", SettingKind::Int, int32_t{1}, kApplyFlag<25>, kSettingArchived},
    {"IPTCSPadApplyClearFlag26", SettingKind::Int, int32_t{1}, kApplyFlag<26>, kSettingArchived},
    {"IPTCSPadApplyClearFlag27", SettingKind::Int, int32_t{1}, kApplyFlag<27>, kSettingArchived},
    {"IPTCSPadApplyClearFlag28", SettingKind::Int, int32_t{1}, kApplyFlag<28>, kSettingArchived},
    {"IPTCSPadApplyClearFlag29", SettingKind::Int, int32_t{1}, kApplyFlag<29>, kSettingArchived},
    {"IPTCSPadApplyClearFlag30", SettingKind::Int, int32_t{1}, kApplyFlag<30>, kSettingArchived},
    {"IPTCSPadApplyClearFlag31", SettingKind::Int, int32_t{1}, kApplyFlag<31>, kSettingArchived},
    {"IPTCSPadApplyClearFlag32", SettingKind::Int, int32_t{1}, kApplyFlag<32>, kSettingArchived},
    {"IPTCSPadApplyClearFlag33", SettingKind::Int, int32_t{1}, kApplyFlag<33>, kSettingArchived},
    {"IPTCSPadApplyClearFlag34", SettingKind::Int, int32_t{1}, kApplyFlag<34>, kSettingArchived},
    {"IPTCSPadApplyClearFlag35", SettingKind::Int, int32_t{1}, kApplyFlag<35>, kSettingArchived},
    {"IPTCSPadApplyClearFlag36", SettingKind::Int, int32_t{1}, kApplyFlag<36>, kSettingArchived},
    {"IPTCSPadApplyClearFlag37", SettingKind::Int, int32_t{1}, kApplyFlag<37>, kSettingArchived},
    {"IPTCSPadApplyClearFlag38", SettingKind::Int, int32_t{1}, kApplyFlag<38>, kSettingArchived},
    {"IPTCSPadApplyClearFlag39", SettingKind::Int, int32_t{1}, kApplyFlag<39>, kSettingArchived},
    {"RawPlusJpegMetadataHandling", SettingKind::Int, int32_t{0}, &IPTCXMP::rawPlusJpegMetadataHandling,
     kSettingArchived},
    {"IPTCSpellCheckCaption", SettingKind::Bool, true, &IPTCXMP::spellCheckCaption, kSettingArchived},
    {"IPTCXMP_StandardIPTCBeforeXMP", SettingKind::Bool, false, kIO<&MetadataIO::standardIPTCBeforeXMP>,
     kSettingArchived},
    {"IPTCXMP_RawReadOrder1", SettingKind::Int, int32_t{3}, &ReadOrder<0>, kSettingArchived},
    {"IPTCXMP_RawReadOrder2", SettingKind::Int, int32_t{2}, &ReadOrder<1>, kSettingArchived},
    {"IPTCXMP_RawReadOrder3", SettingKind::Int, int32_t{1}, &ReadOrder<2>, kSettingArchived},
    {"IPTCXMP_StandardAddIPTC", SettingKind::Bool, true, kIO<&MetadataIO::standardAddIPTC>, kSettingArchived},
    {"IPTCXMP_StandardAddEmbeddedXMP", SettingKind::Bool, true, kIO<&MetadataIO::standardAddEmbeddedXMP>,
     kSettingArchived},
    {"IPTCXMP_RawAddIPTC", SettingKind::Bool, false, kIO<&MetadataIO::rawAddIPTC>, kSettingArchived},
    {"IPTCXMP_RawAddXMP", SettingKind::Bool, false, kIO<&MetadataIO::rawAddXMP>, kSettingArchived},
    {"IPTCXMP_RawDontUpdateEmbedded", SettingKind::Bool, false, kIO<&MetadataIO::rawDontUpdateEmbedded>,
     kSettingArchived},
    {"IPTCXMP_RawAddXMPSidecar", SettingKind::Bool, true, kIO<&MetadataIO::rawAddXMPSidecar>, kSettingArchived},
    {"IPTCXMP_RawUpdateXMPSidecarIfIPTC", SettingKind::Bool, true, kIO<&MetadataIO::rawUpdateXMPSidecarIfIPTC>,
     kSettingArchived},
    {"DefaultIPTCReadEncoding", SettingKind::String, "MACROMAN", kIO<&MetadataIO::readEncoding>, kSettingArchived},
    {"DefaultIPTCWriteEncoding", SettingKind::String, "UTF-8", kIO<&MetadataIO::writeEncoding>, kSettingArchived},
    {"IPTCLineEndings", SettingKind::Int, int32_t{0}, &IPTCXMP::lineEndings, kSettingArchived},
    {"ReadFirstIPTCRecordIfMultiple", SettingKind::Int, int32_t{0}, &IPTCXMP::readFirstIPTCRecordIfMultiple,
     kSettingArchived},
    {"IPTCFieldSeparator", SettingKind::Int, int32_t{44}, &IPTCXMP::fieldSeparator, kSettingArchived},
    {"IPTCInfoDateFormat", SettingKind::Int, int32_t{0}, &IPTCXMP::infoDateFormat, kSettingArchived},
    {"IPTCAlwaysUseTodaysDate", SettingKind::Int, int32_t{0}, &IPTCXMP::alwaysUseTodaysDate, kSettingArchived},
    {"IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly", SettingKind::Int, int32_t{0},
     &IPTCXMP::addStructuredKeywordsToXMPHierarchicalFieldOnly, kSettingArchived},
    {"LastIPTCLoadTypeWasIPT", SettingKind::Bool, true, &IPTCXMP::lastIPTCLoadTypeWasIPT, kSettingArchived},
    {"LastIPTCSaveTypeWasIPT", SettingKind::Bool, true, &IPTCXMP::lastIPTCSaveTypeWasIPT, kSettingArchived},
};

// The three sources must each be read once (a stored order counts by its low 16
// bits); anything else falls back to the built-in order. The separator is a signed
// character, the date style 0-3 and the two switches 0 or 1.
void MendIPTCXMP(IPTCXMP& s) {
  // A reference to the array, so the corrections below land in the record itself.
  int32_t (&order)[3] = s.io.rawReadOrder;
  // Four entries let the values 1 to 3 serve directly as indexes; entry 0 stays unused.
  bool seen[4] = {false, false, false, false};
  for (int32_t& o : order) {
    // Cutting to 16 bits comes before the range test, so a stored 65539, which is 65536 + 3,
    // counts as 3. A stored -1 becomes 65535 and fails the test below.
    o = static_cast<uint16_t>(o);
    // The range test also guards the array: a value outside 1 to 3 is not used as an index, it
    // just leaves one of the flags unset.
    if (o >= 1 && o <= 3) seen[o] = true;
  }
  // Three places can show all three values only if each occurs once, so no separate test for
  // duplicates is needed. The order 2, 1, 3 passes and is kept; 1, 2, 2 leaves seen[3] false and
  // the whole order is replaced, not just the doubled place.
  if (!(seen[1] && seen[2] && seen[3])) {
    // Repeats the defaults of the three read order rows. If those change, change these too, or a
    // damaged order and a missing one would give different results.
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
  }
  // Keeps the low byte and reads it as signed: 44 stays 44, 300 becomes 44, and 200 becomes -56.
  // Code that compares the separator has to expect negative values for bytes from 128 up.
  s.fieldSeparator = static_cast<signed char>(s.fieldSeparator & 0xFF);
  // Clamps to the nearest end instead of going back to the default: -2 becomes 0 and 7 becomes 3.
  s.infoDateFormat = s.infoDateFormat < 0 ? 0 : (s.infoDateFormat > 3 ? 3 : s.infoDateFormat);
  // Any value but 0 counts as on, so a stored 5 becomes 1. FillIPTCXMPSettings later narrows this
  // to an unsigned char, which then loses nothing.
  s.readFirstIPTCRecordIfMultiple = s.readFirstIPTCRecordIfMultiple != 0 ? 1 : 0;
  s.addStructuredKeywordsToXMPHierarchicalFieldOnly = s.addStructuredKeywordsToXMPHierarchicalFieldOnly != 0 ? 1 : 0;
}

// Besides the record and the rows, this table is given MendIPTCXMP as its correcting step, so the
// range rules above travel with the table and the callers of the load need not repeat them. The
// text at the end names the group.
constexpr SettingsTable kIPTCXMPTable =
    MakeSettingsTable<IPTCXMP, &SettingsStore::iptcXmp, kIPTCXMPRows, &MendIPTCXMP>("IPTC/XMP");

}  // namespace

// Lets other modules use the table, which is otherwise visible only here.
const SettingsTable& IPTCXMPSettingsTable() { return kIPTCXMPTable; }

IPTCXMPGroupSettings::IPTCXMPGroupSettings() {
  // One loop fills the three arrays because they share the same length. The 1 matches the default
  // of the flag rows, and without the loop the entries would start out indeterminate.
  for (int n = 0; n < kIPTCClearFlagCount; ++n) infoClearFlags[n] = sPadClearFlags[n] = sPadApplyClearFlags[n] = 1;
}

// Returns the part inside the group record, not a separate object: a change made through it is
// visible through GetIPTCXMPGroupSettings and is saved with the group.
MetadataIOSettings& GetMetadataIOSettings() { return SettingsStore::Current().iptcXmp.io; }

// Returns the whole record, including the io part. It is the live one, so a caller that wants a
// stable set of values has to copy what it needs.
IPTCXMPGroupSettings& GetIPTCXMPGroupSettings() { return SettingsStore::Current().iptcXmp; }

void LoadIPTCXMPPreferences(CPreferences* p) {
  // Tested here as well because of the flag set at the end: without the return, the encodings
  // would be reported as loaded although nothing had been read.
  if (AppUtils::IsApplicationTerminated() || !p) return;
  // Runs before the flag is set, so whoever finds iptcEncodings true also finds the loaded
  // encodings in the record.
  LoadSettingsTable(kIPTCXMPTable, p);
  // The conversion encodings of the IPTC dialogs default to the loaded ones.
  GetPreferencesGroupsLoaded().iptcEncodings = true;
}

// Stores the record as it stands. Unlike the general group there are no live copies to collect
// first, so an applied change has to be in the record before this call. allowRawModification is
// not among the rows and is stored with the file handling group.
void SaveIPTCXMPPreferences(CPreferences* p) { SaveSettingsTable(kIPTCXMPTable, p); }

// Copies the settings in memory into the flat record, the counterpart of ApplyIPTCXMPSettings; a
// field added to one has to be added to the other, or it will be shown without being applied or
// the reverse. While the application terminates r is left untouched, so a caller must not count on
// it being filled.
void FillIPTCXMPSettings(IPTCXMPSettings& r) {
  if (AppUtils::IsApplicationTerminated()) return;
  // The values come from two groups: s and m are views of the IPTC/XMP record, while f is the file
  // handling record, needed for a single switch.
  const IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  const MetadataIOSettings& m = GetMetadataIOSettings();
  const FileHandlingSettings& f = GetFileHandlingSettings();
  r.readEncoding = m.readEncoding;
  r.writeEncoding = m.writeEncoding;
  r.iptcBeforeXMP = m.standardIPTCBeforeXMP;
  // The array places 0 to 2 become the fields numbered 1 to 3. With the built-in order the record
  // receives 3, 2 and 1.
  r.rawReadOrder1 = static_cast<uint32_t>(m.rawReadOrder[0]);
  r.rawReadOrder2 = static_cast<uint32_t>(m.rawReadOrder[1]);
  r.rawReadOrder3 = static_cast<uint32_t>(m.rawReadOrder[2]);
  r.addIPTC = m.standardAddIPTC;
  r.addEmbeddedXMP = m.standardAddEmbeddedXMP;
  // The one value taken from the file handling group; it is handed over beside the raw-file
  // switches that follow.
  r.allowRawModification = f.allowRawModification;
  r.rawAddIPTC = m.rawAddIPTC;
  r.rawAddXMP = m.rawAddXMP;
  r.rawDontUpdateEmbedded = m.rawDontUpdateEmbedded;
  r.rawAddXMPSidecar = m.rawAddXMPSidecar;
  r.rawUpdateSidecarIfIPTC = m.rawUpdateXMPSidecarIfIPTC;
  r.lineEndings = static_cast<uint32_t>(s.lineEndings);
  r.spellCheckCaption = s.spellCheckCaption;
  // The group keeps these switches as 32-bit integers because their rows have kind Int, while the
  // flat record uses one byte for each.
  r.readFirstRecordIfSeveral = static_cast<unsigned char>(s.readFirstIPTCRecordIfMultiple);
  r.alwaysUseTodaysDate = static_cast<unsigned char>(s.alwaysUseTodaysDate);
  r.structuredKeywordsToHierarchicalFieldOnly =
      static_cast<unsigned char>(s.addStructuredKeywordsToXMPHierarchicalFieldOnly);
  r.rawPlusJpegMetadataHandling = static_cast<uint32_t>(s.rawPlusJpegMetadataHandling);
  // Widened with its sign, as the window has always shown it.
  r.fieldSeparator = static_cast<uint32_t>(s.fieldSeparator);
  // After a load the value lies between 0 and 3, so the change to unsigned keeps it as it is.
  r.dateFormat = static_cast<uint32_t>(s.infoDateFormat);
}

// Takes the flat record back into the two groups in memory. Nothing is written to the preferences
// here, and MendIPTCXMP is not called, so the conversions below are the only ones made. While the
// application terminates the settings stay as they were.
void ApplyIPTCXMPSettings(const IPTCXMPSettings& r) {
  if (AppUtils::IsApplicationTerminated()) return;
  // These are references to the live records, so each assignment takes effect at once and not as
  // one step at the end.
  IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  MetadataIOSettings& m = GetMetadataIOSettings();
  FileHandlingSettings& f = GetFileHandlingSettings();
  m.readEncoding = r.readEncoding;
  m.writeEncoding = r.writeEncoding;
  // Here and in the switches below, the comparison with 0 turns any other value into true, so a
  // field holding 2 counts as on.
  m.standardIPTCBeforeXMP = r.iptcBeforeXMP != 0;
  // Keeps the low 16 bits, the same cut that MendIPTCXMP makes on a stored order: 65539 gives 3.
  // The field number is one higher than the array place.
  m.rawReadOrder[0] = static_cast<uint16_t>(r.rawReadOrder1 & 0xFFFF);
  m.rawReadOrder[1] = static_cast<uint16_t>(r.rawReadOrder2 & 0xFFFF);
  m.rawReadOrder[2] = static_cast<uint16_t>(r.rawReadOrder3 & 0xFFFF);
  m.standardAddIPTC = r.addIPTC != 0;
  m.standardAddEmbeddedXMP = r.addEmbeddedXMP != 0;
  // Goes to the file handling group, so SaveIPTCXMPPreferences alone will not store it; that takes
  // SaveFileHandlingPreferences.
  f.allowRawModification = r.allowRawModification != 0;
  m.rawAddIPTC = r.rawAddIPTC != 0;
  m.rawAddXMP = r.rawAddXMP != 0;
  m.rawDontUpdateEmbedded = r.rawDontUpdateEmbedded != 0;
  m.rawAddXMPSidecar = r.rawAddXMPSidecar != 0;
  m.rawUpdateXMPSidecarIfIPTC = r.rawUpdateSidecarIfIPTC != 0;
  // Reverses the cast made when filling, so a value that was passed through unchanged comes back
  // the same.
  s.lineEndings = static_cast<int32_t>(r.lineEndings);
  s.spellCheckCaption = r.spellCheckCaption != 0;
  // These three are copied as numbers and not reduced to 0 or 1, since their members are integers
  // and not bool.
  s.readFirstIPTCRecordIfMultiple = r.readFirstRecordIfSeveral;
  s.alwaysUseTodaysDate = r.alwaysUseTodaysDate;
  s.addStructuredKeywordsToXMPHierarchicalFieldOnly = r.structuredKeywordsToHierarchicalFieldOnly;
  s.rawPlusJpegMetadataHandling = static_cast<int32_t>(r.rawPlusJpegMetadataHandling);
  // Undoes the sign extension made when filling. A separator of -56 is handed out as 4294967240;
  // its low byte is 200, which read as a signed character is -56 again. A plain 200 in the field
  // gives the same result, so both forms are accepted.
  s.fieldSeparator = static_cast<signed char>(r.fieldSeparator & 0xFF);
  s.infoDateFormat = static_cast<int32_t>(r.dateFormat);
}
