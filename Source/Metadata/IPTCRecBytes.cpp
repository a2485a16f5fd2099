/*
 * Adds up the heap one IPTC record occupies: its own block, then what its strings, structures,
 * lists and extra datasets allocate beyond it. IPTCRecordHeapBytes does the walk and hands
 * structures to StructBytes and lists to ListBytes, which calls StructBytes for the elements.
 * Members are named one by one, so a new member that allocates has to be added there to be
 * counted.
 */
#include "Metadata/IPTCRecBytes.h"

#include "Foundation/HeapBytes.h"
#include "Metadata/IPTCRec.h"

namespace {

// Counts only what the strings allocate. The structure itself lies inside the record or a list's
// block, which the callers charge.
size_t StructBytes(const IPTCTextStruct& item) {
  size_t bytes = 0;
  for (int i = 0; i < item.GetStringCount(); ++i)
    if (const std::string* text = item.GetStringAtIndex(i)) bytes += HeapBytesOf(*text);
  return bytes;
}

template <class T>
size_t ListBytes(const std::vector<T>& list) {
  // Capacity, not size, is what the vector allocated: with room for 4 entries and 3 in use, 4 *
  // sizeof(T) is charged, plus the strings of the 3.
  size_t bytes = list.capacity() ? HeapBlockBytes(list.capacity() * sizeof(T)) : 0;
  for (const T& item : list) bytes += StructBytes(item);
  return bytes;
}

}  // namespace

size_t IPTCRecordHeapBytes(const IPTCRec* rec) {
  if (!rec) return 0;
  const IPTCRec& r = *rec;
  size_t bytes = HeapBlockBytes(sizeof(IPTCRec));
  for (const std::string* text :
       {&r.city, &r.sublocation, &r.provinceState, &r.countryName, &r.countryCode, &r.objectName, &r.category,
        &r.supplementalCategory1, &r.supplementalCategory2, &r.supplementalCategory3, &r.keywords, &r.editStatus,
        &r.byline, &r.bylineTitle, &r.credit, &r.source, &r.writerEditor, &r.caption, &r.headline,
        &r.specialInstructions, &r.transmissionReference, &r.urgency, &r.copyrightNotice, &r.scene, &r.subjectCode,
        &r.intellectualGenre, &r.usageTerms, &r.contactAddress, &r.contactCity, &r.contactRegion,
        &r.contactPostalCode, &r.contactCountry, &r.contactEmail, &r.contactPhone, &r.contactURL,
        &r.copyrightInfoURL, &r.personInImage, &r.organisationInImageName, &r.organisationInImageCode, &r.event,
        &r.additionalModelInfo, &r.modelAge, &r.modelReleaseID, &r.propertyReleaseID, &r.imageSupplierImageID,
        &r.personality, &r.routingDestinations, &r.routingExclusions, &r.colorClassText, &r.ratingText,
        &r.tagText})
    bytes += HeapBytesOf(*text);
  bytes += StructBytes(r.locationCreated) + StructBytes(r.imageSupplier) + StructBytes(r.maxAvailDimensions);
  bytes += ListBytes(r.locationsShown) + ListBytes(r.imageCreators) + ListBytes(r.copyrightOwners) + ListBytes(r.licensors) +
           ListBytes(r.imageRegistry) + ListBytes(r.artworkOrObjects);
  bytes += HeapBytesOf(r.qwCustomFields);
  // Slots with a null pointer are skipped, whatever length they record.
  for (int i = 0; i < kIPTCMaxExtraDataSets; ++i)
    if (r.extraData[i]) bytes += HeapBlockBytes(r.extraLengths[i]);
  return bytes;
}
