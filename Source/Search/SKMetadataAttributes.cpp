#include "Search/SKMetadataAttributes.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"

namespace {

void PutText(SKItemAttributes& out, const char* name, const std::string& text) {
  if (!text.empty()) out[name].push_back(SKAttributeValue::Text(text));
}
void PutNumber(SKItemAttributes& out, const char* name, double number) {
  out[name].push_back(SKAttributeValue::Number(number));
}

// The EXIF orientation value as stored (the record keeps only quarter turns).
int ReadOrientation(const std::string& path, KIVLocalImageInfoRec* L) {
  if (!L || L->orientationEntryCount <= 0) return 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char b[2] = {0, 0};
  int value = 0;
  if (std::fseek(f, static_cast<long>(L->orientationValuePositions[0]), SEEK_SET) == 0 && std::fread(b, 1, 2, f) == 2)
    value = L->orientationBigEndian[0] ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
  std::fclose(f);
  return value >= 1 && value <= 8 ? value : 0;
}

std::string LowerTypeName(uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((type >> shift) & 0xFF);
    if (c != ' ' && c != 0) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

bool SKReadMetadataAttributes(const std::string& path, SKItemAttributes& out) {
  out.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, true, true) != kKIVOK || type == kKIVUnknownType) return false;
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetDescription(&prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
  if (status != kKIVOK || !rec) {
    if (rec) KIVCloseImage(&rec);
    return false;
  }
  IPTCRec iptc;
  const bool haveIPTC = KIVLoadIPTCForImage(&prefs, rec, &iptc, false) == kKIVOK;

  PutText(out, "kMDItemPath", path);
  const size_t slash = path.rfind('/');
  PutText(out, "kMDItemFSName", slash == std::string::npos ? path : path.substr(slash + 1));
  PutNumber(out, "kMDItemFSSize", static_cast<double>(st.st_size));
  PutNumber(out, "kMDItemFSTypeCode", static_cast<double>(type));
  PutNumber(out, "kMDItemContentModificationDate", static_cast<double>(st.st_mtime - kSKAbsoluteTimeOffset));
  if (rec->captureDate.year != 0) {
    VTDateTime capture = rec->captureDate;
    int64_t t = 0;
    if (capture.ToTime(t)) PutNumber(out, "kMDItemContentCreationDate", static_cast<double>(t - kSKAbsoluteTimeOffset));
  }
  bool movie = false;
  KIVIsMovieType(type, &movie);
  for (const char* tree : movie ? std::vector<const char*>{"public.movie", "public.video", "public.audiovisual-content",
                                                            "public.data", "public.item", "public.content"}
                                : std::vector<const char*>{"public.image", "public.data", "public.item", "public.content"})
    PutText(out, "kMDItemContentTypeTree", tree);
  PutText(out, "kMDItemContentType", "public." + LowerTypeName(type));

  PutText(out, "kMDItemAcquisitionMake", rec->cameraMake.str());
  PutText(out, "kMDItemAcquisitionModel", rec->cameraModel.str());
  if (rec->camera.isoSpeed) PutNumber(out, "kMDItemISOSpeed", rec->camera.isoSpeed);
  if (rec->camera.focalLength > 0) PutNumber(out, "kMDItemFocalLength", rec->camera.focalLength);
  if (rec->camera.exposureTime > 0) PutNumber(out, "kMDItemExposureTimeSeconds", rec->camera.exposureTime);
  if (rec->camera.flash != 0x7FFF) PutNumber(out, "kMDItemFlashOnOff", (rec->camera.flash & 1) ? 1 : 0);
  if (rec->imageWidth > 0) PutNumber(out, "kMDItemPixelWidth", rec->imageWidth);
  if (rec->imageHeight > 0) PutNumber(out, "kMDItemPixelHeight", rec->imageHeight);
  if (rec->resolution > 0) {
    // Per centimetre when the unit says so.
    const double dpi = rec->resolutionUnit == 2 ? rec->resolution * 2.54 : rec->resolution;
    PutNumber(out, "kMDItemResolutionWidthDPI", dpi);
    PutNumber(out, "kMDItemResolutionHeightDPI", dpi);
  }
  if (const int orientation = ReadOrientation(path, KIVGetLocalImageInfo(rec)))
    PutNumber(out, "kMDItemOrientation", orientation);
  PutText(out, "kMDItemProfileName", rec->profileDescription.str());

  if (haveIPTC) {
    PutText(out, "kMDItemDescription", iptc.caption);
    PutText(out, "kMDItemCity", iptc.city);
    PutText(out, "kMDItemStateOrProvince", iptc.provinceState);
    PutText(out, "kMDItemCountry", iptc.countryName);
    PutText(out, "kMDItemTitle", iptc.objectName);
    PutText(out, "kMDItemAuthors", iptc.byline);
    PutText(out, "kMDItemHeadline", iptc.headline);
    PutText(out, "kMDItemInstructions", iptc.specialInstructions);
    PutText(out, "kMDItemCopyright", iptc.copyrightNotice);
    std::vector<std::string> keywords;
    IPTCGetRepeatableItemsAsVector(iptc.keywords, keywords);
    for (const std::string& keyword : keywords) PutText(out, "kMDItemKeywords", keyword);
    PutText(out, "kMDItemTextContent", iptc.caption);
    PutText(out, "kMDItemTextContent", iptc.headline);
    for (const std::string& keyword : keywords) PutText(out, "kMDItemTextContent", keyword);
  }
  KIVCloseImage(&rec);
  return true;
}

SKAttributeCache& SKAttributeCache::Shared() {
  static SKAttributeCache cache;
  return cache;
}

SKAttributeCache::Answer SKAttributeCache::Get(const std::string& path, SKItemAttributes& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Answer::kMissing;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
      out = it->second.attributes;
      return it->second.photo ? Answer::kCached : Answer::kNotPhoto;
    }
  }
  Entry entry;
  entry.size = size;
  entry.mtimeNs = mtimeNs;
  entry.photo = SKReadMetadataAttributes(path, entry.attributes);
  out = entry.attributes;
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_reads;
  const bool photo = entry.photo;
  m_entries[path] = std::move(entry);
  return photo ? Answer::kRead : Answer::kNotPhoto;
}

void SKAttributeCache::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_entries.clear();
}

uint64_t SKAttributeCache::ReadCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reads;
}
