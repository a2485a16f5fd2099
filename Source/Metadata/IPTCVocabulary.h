// The controlled-vocabulary members of a record (PLUS release and age codes, digital
// source type, composition, image rank) as the texts XMP carries. 0 means no value
// and gives an empty text. Any thread, one record at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

// Empty for 0 and values out of range.
std::string IPTCGetMinorModelAgeDisclosureURI(const IPTCRec* rec);
std::string IPTCGetModelReleaseStatusURI(const IPTCRec* rec);
std::string IPTCGetPropertyReleaseStatusURI(const IPTCRec* rec);
std::string IPTCGetDigitalSourceTypeURI(const IPTCRec* rec);
// The member becomes the value whose URI equals `uri` exactly; otherwise unchanged.
void IPTCSetMinorModelAgeDisclosureFromURI(IPTCRec* rec, const std::string& uri);
void IPTCSetModelReleaseStatusFromURI(IPTCRec* rec, const std::string& uri);
void IPTCSetPropertyReleaseStatusFromURI(IPTCRec* rec, const std::string& uri);
void IPTCSetDigitalSourceTypeFromURI(IPTCRec* rec, const std::string& uri);
std::string IPTCGetDigitalSourceTypeDescription(const IPTCRec* rec);

// Composition: a framing (0 none, 1 headshot, 2 half length, 3 full length) with
// the flags posed and eye contact, as values 0-15.
std::string IPTCGetCompositionText(const IPTCRec* rec);
void IPTCSetCompositionFromText(IPTCRec* rec, const std::string& text);
void IPTCGetCompositionParts(const IPTCRec* rec, uint32_t* framing, uint32_t* posed, uint32_t* eyeContact);
// An impossible combination leaves the member; *changed is raised when it differs.
void IPTCSetCompositionParts(IPTCRec* rec, uint32_t framing, uint32_t posed, uint32_t eyeContact, bool* changed);

std::string IPTCGetImageRankText(const IPTCRec* rec);
void IPTCSetImageRankFromText(IPTCRec* rec, const std::string& text);
void IPTCSetImageRankChoice(IPTCRec* rec, int number);

// Store the value as given; raise *changed (never lower it) when it differs.
void IPTCSetMinorModelAgeDisclosure(IPTCRec* rec, uint32_t value, bool* changed);
void IPTCSetModelReleaseStatus(IPTCRec* rec, uint32_t value, bool* changed);
void IPTCSetPropertyReleaseStatus(IPTCRec* rec, uint32_t value, bool* changed);
void IPTCSetDigitalSourceType(IPTCRec* rec, uint32_t value, bool* changed);
void IPTCSetImageRank(IPTCRec* rec, uint32_t value, bool* changed);
