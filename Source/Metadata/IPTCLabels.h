// Colour class, rating and tag of a record: their texts as numbers and as the
// choices of the stationery pad. Any thread; the colour-class name function is set
// once at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

// The user's label of colour class 1-8, empty for other numbers.
using IPTCColorClassNameFunction = std::string (*)(int colorClass);
// Installs the source of the labels; null restores the built-in default labels.
void IPTCSetColorClassNameFunction(IPTCColorClassNameFunction fn);
std::string IPTCColorClassName(int colorClass);
// 1-8 when `text` equals the label of that class byte for byte, else -1.
int IPTCColorClassFromName(const std::string& text);
// The class an xmp:Label names, 1-8, else -1: the class whose label it is, in any
// case; else the class whose default label it is, unless that class has a label of
// its own now; else, for a label other programs give by default ("Red", "Approved"),
// the class painted nearest the colour that program gives it.
int IPTCColorClassFromLabel(const std::string& text);

// Each -1 first (also for null); then from a label name or one digit 0-8, one digit
// 0-5, and "0" or "1".
void IPTCGetColorClassRatingTag(const IPTCRec* rec, int16_t* colorClass, int16_t* rating, int16_t* tag);
void IPTCGetColorClassNumber(const IPTCRec* rec, int16_t* colorClass);
void IPTCGetRatingNumber(const IPTCRec* rec, int16_t* rating);
void IPTCGetTagNumber(const IPTCRec* rec, int16_t* tag);

// The rating the record holds, a rejection ("-1") included, which
// IPTCGetRatingNumber cannot tell from none; false when it holds none.
bool IPTCGetRatingValue(const IPTCRec* rec, int16_t* rating);

void IPTCSetColorClassRatingTagNumbers(IPTCRec* rec, int colorClass, int rating, int tag);
void IPTCSetColorClassNumber(IPTCRec* rec, int colorClass);
void IPTCSetRatingNumber(IPTCRec* rec, int rating);
void IPTCSetTagNumber(IPTCRec* rec, int tag);

// The pad's choice forms: 0 for empty text, the digit for a one-digit text within
// range, otherwise the other-text choice (9 colour class, 6 rating, 2 tag).
inline constexpr int kColorClassOtherChoice = 9;
inline constexpr int kRatingOtherChoice = 6;
inline constexpr int kTagOtherChoice = 2;
void IPTCGetColorClass(const IPTCRec* rec, std::string* text, int* choice, bool* apply);
void IPTCGetRating(const IPTCRec* rec, std::string* text, int* choice, bool* apply);
void IPTCGetTag(const IPTCRec* rec, std::string* text, int* choice, bool* apply);
// A choice above the other-text choice changes nothing; the other-text choice stores
// `text`; a lower choice stores its number. Then the apply flag is set as given.
void IPTCSetColorClass(IPTCRec* rec, const std::string& text, int choice, bool apply);
void IPTCSetRating(IPTCRec* rec, const std::string& text, int choice, bool apply);
void IPTCSetTag(IPTCRec* rec, const std::string& text, int choice, bool apply);
