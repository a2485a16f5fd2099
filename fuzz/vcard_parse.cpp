// The address book's vCard reader over arbitrary bytes: a file is read or refused,
// and what is read indexes only what is there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Output/EmailAddressBook.h"
#include "Output/EmailVCard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<VCardCard> cards;
  std::string error;
  const bool ok = ParseVCards(bytes, cards, &error);
  if (ok == cards.empty() || ok != error.empty()) __builtin_trap();
  for (const VCardCard& card : cards) {
    if (card.primaryEmail < -1 || card.primaryEmail >= static_cast<int>(card.emails.size())) __builtin_trap();
    if (!card.emails.empty() && card.primaryEmail < 0) __builtin_trap();
    for (const std::string& address : card.emails)
      if (address.empty() || !IsValidUTF8(address)) __builtin_trap();
  }
  const EmailAddressBook book(cards);
  for (const EmailAddressBook::Group& group : book.Groups()) {
    if (group.name.empty()) __builtin_trap();
    for (size_t member : group.members)
      if (member >= book.People().size()) __builtin_trap();
  }
  return 0;
}
