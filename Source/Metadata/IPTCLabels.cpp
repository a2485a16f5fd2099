/*
 * Translates the colour class, rating and tag texts of a record into numbers and pad choices and
 * back, and finds the colour class a label stands for. The record keeps only text and apply flags,
 * so each getter parses anew and -1 means no usable number. Label lookups take the current names
 * through one shared function pointer, gNameFunction, which falls back to the program's own table.
 * IPTCColorClassFromLabel goes from the strictest match to the loosest and ends with a comparison
 * of colours.
 */
#include "Metadata/IPTCLabels.h"

#include <glib.h>

#include <atomic>
#include <cstring>
#include <limits>

#include "Foundation/ColorClasses.h"
#include "Settings/PreferencePresets.h"
#include "Settings/PreferencesGeneral.h"

namespace {

// The program's colour-class table, whose names the preferences set.
std::string DefaultColorClassName(int colorClass) { return GetColorClassName(colorClass); }

// Never null, because the setter puts the default in place of a null; callers can therefore call
// what they load without a test.
std::atomic<IPTCColorClassNameFunction> gNameFunction{&DefaultColorClassName};

// The digit of a one-character text within 0..max, else -1.
int16_t Digit(const std::string& text, int max) {
  // Only a single character passes, so "10", "-1" and " 3" all give -1, as does "6" when `max` is
  // 5.
  if (text.size() != 1 || text[0] < '0' || text[0] > '0' + max) return -1;
  return static_cast<int16_t>(text[0] - '0');
}

// Labels go before digits: if class 5 is labelled "3", the text "3" reads as class 5.
int16_t ColorClassOf(const std::string& text) {
  int byName = IPTCColorClassFromName(text);
  return byName > 0 ? static_cast<int16_t>(byName) : Digit(text, 8);
}

void GetChoice(const std::string& stored, int maxDigit, int other, bool storedApply, std::string* text,
               int* choice, bool* apply) {
  if (text) *text = stored;
  // Empty text and "0" both give choice 0. A rating of "7" is beyond 5 and gives the other-text
  // choice 6, with the text itself still returned through `text`.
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
  // Returns before the flag is touched, so text and flag are either both set or both kept.
  if (choice > other) return;
  stored = choice == other ? text : std::to_string(choice);
  storedApply = apply;
}

// Equal by Unicode case folding; text that is not UTF-8 by ASCII case only.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // Two empty texts were already found equal above, so only one is empty here.
  if (a.empty() || b.empty()) return false;
  // With a length given, g_utf8_validate also refuses zero bytes, so the strcmp on the folded
  // copies below sees the whole text.
  if (!g_utf8_validate(a.data(), a.size(), nullptr) || !g_utf8_validate(b.data(), b.size(), nullptr))
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
  gchar* fa = g_utf8_casefold(a.data(), a.size());
  gchar* fb = g_utf8_casefold(b.data(), b.size());
  const bool same = std::strcmp(fa, fb) == 0;
  g_free(fa);
  g_free(fb);
  return same;
}

// The class whose colour is nearest `color` (packed: red 31-24, green 23-16, blue 7-0).
int NearestColorClass(uint32_t color) {
  auto part = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  int best = -1;
  long bestDistance = std::numeric_limits<long>::max();
  for (int c = 1; c <= 8; ++c) {
    const uint32_t mine = GetColorClassColor(c);
    // The squared distance over red, green and blue; differences of 10, 0 and 20 give 500. Bits
    // 15-8 take no part.
    long d = 0;
    for (int shift : {24, 16, 0}) {
      const long diff = part(mine, shift) - part(color, shift);
      d += diff * diff;
    }
    // The strict comparison leaves a tie with the lower class. The largest possible distance, 3 x
    // 255 x 255, is below the starting value, so a class is always found.
    if (d < bestDistance) bestDistance = d, best = c;
  }
  return best;
}

}  // namespace

void IPTCSetColorClassNameFunction(IPTCColorClassNameFunction fn) {
  gNameFunction = fn ? fn : &DefaultColorClassName;
}

std::string IPTCColorClassName(int colorClass) {
  // Checked before the call, so an installed name function is asked for 1 to 8 only.
  if (colorClass < 1 || colorClass > 8) return "";
  return gNameFunction.load()(colorClass);
}

int IPTCColorClassFromName(const std::string& text) {
  // Without this, empty text would match a class whose label is empty.
  if (text.empty()) return -1;
  for (int c = 1; c <= 8; ++c)
    if (IPTCColorClassName(c) == text) return c;
  return -1;
}

int IPTCColorClassFromLabel(const std::string& text) {
  if (text.empty()) return -1;
  // Goes before the loop that ignores case: with class 2 named "sport" and class 5 "Sport", the
  // text "Sport" must give 5, where that loop alone would stop at 2.
  if (int exact = IPTCColorClassFromName(text); exact > 0) return exact;
  for (int c = 1; c <= 8; ++c)
    if (SameIgnoringCase(IPTCColorClassName(c), text)) return c;
  // A label this program wrote before the class was renamed; a class renamed to
  // something else is found by its new name only.
  for (int c = 1; c <= 8; ++c)
    if (SameIgnoringCase(GetDefaultColorClassLabel(c), text) &&
        SameIgnoringCase(IPTCColorClassName(c), GetDefaultColorClassLabel(c)))
      return c;
  // Other programs' labels stand for colours, and their classes are numbered
  // otherwise: the colour decides.
  for (const std::string& name : BuiltInColorClassPresetNames()) {
    ColorClassPresetValues preset;
    if (!BuiltInColorClassPreset(name, preset)) continue;
    // Label `n` of a preset belongs to class n + 1. A label equal to our own default for that
    // class is passed over, or a renamed class would still be found by its old name.
    for (int n = 0; n < 8; ++n)
      if (SameIgnoringCase(preset.labels[n], text) && !SameIgnoringCase(preset.labels[n], GetDefaultColorClassLabel(n + 1)))
        return NearestColorClass(preset.colors[n]);
  }
  return -1;
}

void IPTCGetColorClassRatingTag(const IPTCRec* rec, int16_t* colorClass, int16_t* rating, int16_t* tag) {
  // The outputs are set before the null test so that a null record also yields -1.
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
  // Digit also answers -1 for unusable text, so the line below asks the text again: "-1" is a
  // rejection and succeeds, while "" and "7" fail and leave `rating` alone.
  const int16_t value = rec->ratingText == "-1" ? int16_t(-1) : Digit(rec->ratingText, 5);
  if (value == -1 && rec->ratingText != "-1") return false;
  if (rating) *rating = value;
  return true;
}

void IPTCGetTagNumber(const IPTCRec* rec, int16_t* tag) { IPTCGetColorClassRatingTag(rec, nullptr, nullptr, tag); }

// Stores numbers without a range check and leaves the apply flags alone; a rating of 7 is kept as
// "7" and reads back as -1.
void IPTCSetColorClassRatingTagNumbers(IPTCRec* rec, int colorClass, int rating, int tag) {
  if (!rec) return;
  rec->colorClassText = std::to_string(colorClass);
  rec->ratingText = std::to_string(rating);
  // Only the low byte is kept: -1 is stored as "255", which has three characters and so reads back
  // as -1.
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

// A null record leaves the outputs untouched here, unlike the number getters, which set them to
// -1. A label name gives choice 9, since only digits are looked at.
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
