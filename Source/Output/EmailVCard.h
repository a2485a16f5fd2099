// A reader of vCard files (2.1, 3.0 and 4.0) for the e-mail address book: the
// cards' names, e-mail addresses, groups and categories. Folded lines and
// QUOTED-PRINTABLE values are undone; everything else of a card is skipped.
// The bytes come from outside: a file is refused as a whole (with a reason) when it
// is over 16 MiB, has a logical line over 64 KiB, holds no card, or a card is not
// closed or is nested. Any thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct VCardCard {
  std::string uid;   // UID, "urn:uuid:" removed
  std::string kind;  // KIND, lower case ("" when absent)
  std::string formattedName;  // FN
  bool hasLastName = false, hasFirstName = false;
  std::string lastName, firstName;  // N's first two components
  std::vector<std::string> emails;  // EMAIL values in order
  int primaryEmail = -1;  // the one marked PREF=1 or TYPE=pref, else the first; -1 without any
  std::vector<std::string> members;     // MEMBER values, "urn:uuid:" removed
  std::vector<std::string> categories;  // CATEGORIES values in order
};

constexpr size_t kVCardMaxFileBytes = 16u << 20;
constexpr size_t kVCardMaxLineBytes = 64u << 10;

// Appends the cards of one file to `cards`. False (cards unchanged) with `error`
// naming the fault when the file is refused.
bool ParseVCards(const std::string& bytes, std::vector<VCardCard>& cards, std::string* error);
