// The XMP vocabulary every reader and writer of the program shares: namespace URIs,
// their registration, the record's apply and merge flags by field identifier, the
// keyword hierarchy forms and the mapping settings.
//
// Threads: IPTC_XMP_Utils::InitXMP may be called from any thread (the first call
// does the work). The flag and keyword helpers work on the caller's record, any
// thread. The settings are written on the main thread and read from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

// Namespaces the program registers itself.
inline constexpr const char kXMPNS_Iptc4xmpExt[] = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
inline constexpr const char kXMPNS_plus[] = "http://ns.useplus.org/ldf/xmp/1.0/";
inline constexpr const char kXMPNS_GettyImagesGIFT[] = "http://xmp.gettyimages.com/gift/1.0/";
inline constexpr const char kXMPNS_skarda[] = "http://ns.vantrell.com/skarda/1.0/";
inline constexpr const char kXMPNS_theqw[] = "http://ns.quenbywire.com/theqw/1.0/";
inline constexpr const char kXMPNS_lr[] = "http://ns.adobe.com/lightroom/1.0/";
inline constexpr const char kXMPNS_crss[] = "http://ns.adobe.com/camera-raw-saved-settings/1.0/";
// Namespaces the toolkit knows by itself.
inline constexpr const char kXMPNS_photoshop[] = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr const char kXMPNS_dc[] = "http://purl.org/dc/elements/1.1/";
inline constexpr const char kXMPNS_xmp[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char kXMPNS_xmpRights[] = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr const char kXMPNS_Iptc4xmpCore[] = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
inline constexpr const char kXMPNS_exif[] = "http://ns.adobe.com/exif/1.0/";
inline constexpr const char kXMPNS_aux[] = "http://ns.adobe.com/exif/1.0/aux/";
inline constexpr const char kXMPNS_tiff[] = "http://ns.adobe.com/tiff/1.0/";
inline constexpr const char kXMPNS_crs[] = "http://ns.adobe.com/camera-raw-settings/1.0/";

// Identifiers of stationery flag lists for supplemental categories 1..3.
inline constexpr uint32_t kXMPSuppCatFlagID[3] = {0x1214, 0x2214, 0x3214};

// A simple photoshop property and its record field, in reading and writing order.
struct XMPSimpleField {
  const char* name;
  IPTCFieldID field;
};
inline constexpr XMPSimpleField kXMPPhotoshopSimpleFields[] = {
    {"City", kIPTCCity},
    {"State", kIPTCProvinceState},
    {"Country", kIPTCCountryName},
    {"Category", kIPTCCategory},
    {"AuthorsPosition", kIPTCBylineTitle},
    {"Credit", kIPTCCredit},
    {"Source", kIPTCSource},
    {"CaptionWriter", kIPTCWriterEditor},
    {"Headline", kIPTCHeadline},
    {"Instructions", kIPTCSpecialInstructions},
    {"TransmissionReference", kIPTCTransmissionReference},
    {"Urgency", kIPTCUrgency},
};

// Settings the mapping reads; mirrors of the preferences of the same names.
struct XMPMappingSettings {
  bool alwaysUseTodaysDate = false;                 // IPTCAlwaysUseTodaysDate
  bool structuredKeywordsHierarchicalOnly = false;  // IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly
};
void XMPSetMappingSettings(const XMPMappingSettings& settings);
XMPMappingSettings XMPGetMappingSettings();

namespace IPTC_XMP_Utils {

// Registers the program's seven namespaces. False (logged) when one is refused.
// Needs the toolkit initialised; InitXMP does both.
bool RegisterNamespaces();
// Initialises the toolkit and registers the namespaces, once per process. False
// when either failed. Every entry point of the XMP mapping calls it.
bool InitXMP();

// "a|b" -> "a | b" when the text splits at "|" into two or more non-empty pieces
// (pieces not trimmed); other text unchanged.
std::string SpaceHierarchySeparators(const std::string& keyword);
// "a | b" -> "a|b": pieces trimmed, joined with "|" when there are two or more.
std::string CompactHierarchySeparators(const std::string& keyword);

// "0x%x" of a field for the stationery lists (supplemental categories 0x1214...).
std::string FormatFlagListItem(IPTCFieldID field, uint8_t item);
// The field index 0..70 of a flag-list item ("0x278"), or -1 for 0, junk and
// identifiers outside the field list.
int ParseFlagListItem(const std::string& text);

}  // namespace IPTC_XMP_Utils

// The record's apply flag of a field (identifier and supplemental-category item).
bool IPTCGetFieldFlag(const IPTCRec* rec, IPTCFieldID field, uint8_t item);
bool IPTCGetMergeFlag(const IPTCRec* rec, IPTCFieldID field, uint8_t item);
// Sets the flag to (flag != 0); answers the field index, or -1 (nothing set) for a
// null record or a field outside the field list.
int IPTCSetFieldFlag(IPTCRec* rec, int flag, IPTCFieldID field, uint8_t item);
int IPTCSetMergeFlag(IPTCRec* rec, int flag, IPTCFieldID field, uint8_t item);
