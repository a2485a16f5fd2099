#include "Metadata/IPTCLabels.h"

#include <atomic>

#include "Foundation/ColorClasses.h"

namespace {

// The program's colour-class table, whose names the preferences set.
std::string DefaultColorClassName(int colorClass) { return GetColorClassName(colorClass); }

std::atomic<IPTCColorClassNameFunction> gNameFunction{&DefaultColorClassName};

// The digit of a one-character text within 0..max, else -1.
int16_t Digit(const std::string& text, int max) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '0' + max) return -1;
  return static_cast<int16_t>(text[0] - '0');
}

int16_t ColorClassOf(const std::string& text) {
  int byName = IPTCColorClassFromName(text);
  return byName > 0 ? static_cast<int16_t>(byName) : Digit(text, 8);
}

void GetChoice(const std::string& stored, int maxDigit, int other, bool storedApply, std::string* text,
               int* choice, bool* apply) {
  if (text) *text = stored;
  if (choice) {
    if (stored.empty())
      *choice = 0;
    else
      *choice = Digit(stored, maxDigit) >= 0 ? Digit(stored, maxDigit) : other;
  }
  if (apply) *apply = storedApply;
}

void SetChoice(std::string& stored, bool& storedApply, const std::string& text, int choice, int other,
               bool apply) {
  if (choice > other) return;
  stored = choice == other ? text : std::to_string(choice);
  storedApply = apply;
}

}  // namespace

void IPTCSetColorClassNameFunction(IPTCColorClassNameFunction fn) {
  gNameFunction = fn ? fn : &DefaultColorClassName;
}

std::string IPTCColorClassName(int colorClass) {
  if (colorClass < 1 || colorClass > 8) return "";
  return gNameFunction.load()(colorClass);
}

int IPTCColorClassFromName(const std::string& text) {
  if (text.empty()) return -1;
  for (int c = 1; c <= 8; ++c)
    if (IPTCColorClassName(c) == text) return c;
  return -1;
}

void IPTCGetColorClassRatingTag(const IPTCRec* rec, int16_t* colorClass, int16_t* rating, int16_t* tag) {
  if (colorClass) *colorClass = -1;
  if (rating) *rating = -1;
  if (tag) *tag = -1;
  if (!rec) return;
  if (colorClass) *colorClass = ColorClassOf(rec->colorClassText);
  if (rating) *rating = Digit(rec->ratingText, 5);
  if (tag) *tag = Digit(rec->tagText, 1);
}

void IPTCGetColorClassNumber(const IPTCRec* rec, int16_t* colorClass) {
  IPTCGetColorClassRatingTag(rec, colorClass, nullptr, nullptr);
}

void IPTCGetRatingNumber(const IPTCRec* rec, int16_t* rating) {
  IPTCGetColorClassRatingTag(rec, nullptr, rating, nullptr);
}

bool IPTCGetRatingValue(const IPTCRec* rec, int16_t* rating) {
  if (!rec) return false;
  const int16_t value = rec->ratingText == "-1" ? int16_t(-1) : Digit(rec->ratingText, 5);
  if (value == -1 && rec->ratingText != "-1") return false;
  if (rating) *rating = value;
  return true;
}

void IPTCGetTagNumber(const IPTCRec* rec, int16_t* tag) { IPTCGetColorClassRatingTag(rec, nullptr, nullptr, tag); }

void IPTCSetColorClassRatingTagNumbers(IPTCRec* rec, int colorClass, int rating, int tag) {
  if (!rec) return;
  rec->colorClassText = std::to_string(colorClass);
  rec->ratingText = std::to_string(rating);
  rec->tagText = std::to_string(tag & 0xFF);
}

void IPTCSetColorClassNumber(IPTCRec* rec, int colorClass) {
  if (rec) rec->colorClassText = std::to_string(colorClass);
}

void IPTCSetRatingNumber(IPTCRec* rec, int rating) {
  if (rec) rec->ratingText = std::to_string(rating);
}

void IPTCSetTagNumber(IPTCRec* rec, int tag) {
  if (rec) rec->tagText = std::to_string(tag);
}

void IPTCGetColorClass(const IPTCRec* rec, std::string* text, int* choice, bool* apply) {
  if (rec) GetChoice(rec->colorClassText, 8, kColorClassOtherChoice, rec->applyColorClass, text, choice, apply);
}

void IPTCGetRating(const IPTCRec* rec, std::string* text, int* choice, bool* apply) {
  if (rec) GetChoice(rec->ratingText, 5, kRatingOtherChoice, rec->applyRating, text, choice, apply);
}

void IPTCGetTag(const IPTCRec* rec, std::string* text, int* choice, bool* apply) {
  if (rec) GetChoice(rec->tagText, 1, kTagOtherChoice, rec->applyTag, text, choice, apply);
}

void IPTCSetColorClass(IPTCRec* rec, const std::string& text, int choice, bool apply) {
  if (rec) SetChoice(rec->colorClassText, rec->applyColorClass, text, choice, kColorClassOtherChoice, apply);
}

void IPTCSetRating(IPTCRec* rec, const std::string& text, int choice, bool apply) {
  if (rec) SetChoice(rec->ratingText, rec->applyRating, text, choice, kRatingOtherChoice, apply);
}

void IPTCSetTag(IPTCRec* rec, const std::string& text, int choice, bool apply) {
  if (rec) SetChoice(rec->tagText, rec->applyTag, text, choice, kTagOtherChoice, apply);
}
