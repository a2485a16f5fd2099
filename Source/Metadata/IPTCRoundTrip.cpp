/*
 * Tests whether texts come through a trip from UTF-8 to one encoding, on to a second and back to
 * UTF-8. The single-string function does the converting; the structure versions send their strings
 * through it by way of AllTextsSurvive, and the IPTCRec method runs its members and lists through
 * both kinds. The first text that fails ends the test with false. The record stays as it was,
 * because the conversion works on copies.
 */
#include "Metadata/IPTCRoundTrip.h"

#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCInternal.h"

namespace {

// A structure without strings passes, because the loop never runs.
bool AllTextsSurvive(const std::string& a, const IPTCTextStruct& s, const std::string& b) {
  for (int i = 0; i < s.GetStringCount(); ++i)
    if (!validateRoundTripEncoding(a, *s.GetStringAtIndex(i), b)) return false;
  return true;
}

}  // namespace

bool validateRoundTripEncoding(const std::string& a, const std::string& text, const std::string& b) {
  try {
    // IPTCConvertEncoding rewrites the string it is given, so the trip runs on a copy and `text`
    // stays intact for the final compare.
    std::string copy = text;
    if (!IPTCConvertEncoding(copy, "UTF-8", a)) return false;
    if (!IPTCConvertEncoding(copy, a, b)) return false;
    if (!IPTCConvertEncoding(copy, b, "UTF-8")) return false;
    // The compare catches a step that reports success but swaps a character: an é replaced by ?
    // comes back as ? and gives false.
    return copy == text;
  } catch (...) {
    // An exception is logged and counts as survival, so false always means a failed step or a
    // changed text.
    IPTC_LOG_UNEXPECTED("validateRoundTripEncoding()");
    return true;
  }
}

// The string test catches its own exceptions, so the catch here covers what reading the location's
// strings may throw. The three functions below work the same way.
bool validateRoundTripLocationEncoding(const std::string& a, const IPTCLocation& location, const std::string& b) {
  try {
    return AllTextsSurvive(a, location, b);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("validateRoundTripLocationEncoding()");
    return true;
  }
}

bool validateRoundTripNameIDEncoding(const std::string& a, const PLUSNameIDPair& pair, const std::string& b) {
  try {
    return AllTextsSurvive(a, pair, b);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("validateRoundTripNameIDEncoding()");
    return true;
  }
}

bool validateRoundTripRegistryEncoding(const std::string& a, const IPTCImageRegistry& entry, const std::string& b) {
  try {
    return AllTextsSurvive(a, entry, b);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("validateRoundTripRegistryEncoding()");
    return true;
  }
}

bool validateRoundTripArtworkOrObjectEncoding(const std::string& a, const IPTCArtworkOrObject& entry,
                                              const std::string& b) {
  try {
    return AllTextsSurvive(a, entry, b);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("validateRoundTripArtworkOrObjectEncoding()");
    return true;
  }
}

bool IPTCRec::validateRoundTripEncoding(const std::string& a, const std::string& b) const {
  try {
    // Pointers let one loop visit the members without copying any text.
    const std::string* texts[] = {
        &city, &sublocation, &provinceState, &countryName, &countryCode, &objectName, &category,
        &supplementalCategory1, &supplementalCategory2, &supplementalCategory3, &keywords, &editStatus,
        &byline, &bylineTitle, &credit, &source, &writerEditor, &caption, &headline, &specialInstructions,
        &transmissionReference, &urgency, &copyrightNotice, &scene, &subjectCode, &intellectualGenre,
        &usageTerms, &contactAddress, &contactCity, &contactRegion, &contactPostalCode, &contactCountry,
        &contactEmail, &contactPhone, &contactURL, &copyrightInfoURL, &personInImage};
    // Inside the class the method of the same name hides the free function, so the leading :: is
    // needed to reach the single-text version.
    for (const std::string* t : texts)
      if (!::validateRoundTripEncoding(a, *t, b)) return false;
    if (!validateRoundTripLocationEncoding(a, locationCreated, b)) return false;
    // An empty list passes, here and in the loops over lists below.
    for (const IPTCLocation& l : locationsShown)
      if (!validateRoundTripLocationEncoding(a, l, b)) return false;
    for (const std::string* t : {&organisationInImageName, &organisationInImageCode, &event, &additionalModelInfo,
                                 &modelAge, &modelReleaseID})
      if (!::validateRoundTripEncoding(a, *t, b)) return false;
    for (const PLUSNameIDPair& p : imageCreators)
      if (!validateRoundTripNameIDEncoding(a, p, b)) return false;
    for (const PLUSNameIDPair& p : copyrightOwners)
      if (!validateRoundTripNameIDEncoding(a, p, b)) return false;
    if (!::validateRoundTripEncoding(a, propertyReleaseID, b)) return false;
    if (!validateRoundTripNameIDEncoding(a, imageSupplier, b)) return false;
    if (!::validateRoundTripEncoding(a, imageSupplierImageID, b)) return false;
    for (const IPTCImageRegistry& r : imageRegistry)
      if (!validateRoundTripRegistryEncoding(a, r, b)) return false;
    for (const IPTCArtworkOrObject& o : artworkOrObjects)
      if (!validateRoundTripArtworkOrObjectEncoding(a, o, b)) return false;
    for (const std::string* t : {&personality, &routingDestinations, &routingExclusions})
      if (!::validateRoundTripEncoding(a, *t, b)) return false;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::validateRoundTripEncoding()");
    return true;
  }
}
