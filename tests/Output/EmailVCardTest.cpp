// The vCard reader and the address book over it.
#include <gtest/gtest.h>

#include "Output/EmailAddressBook.h"
#include "Output/EmailVCard.h"
#include "TestSupport.h"

namespace {

// The rows fill this struct by position, so a field that is moved or added means changing the rows
// too. When ok is false, the fields after it are not compared.
struct CardCase {
  const char* name;
  std::string bytes;
  bool ok;
  // First card only: last, first, e-mails joined by "|", primary index, kind, members, categories.
  std::string last, first, emails;
  // Counted from 0. It is -1 for a card without e-mail and 0, the first address, when no address
  // is marked as preferred.
  int primary;
  std::string kind, members, categories;
};

// An empty list gives "", which is how the table writes "none".
std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& each : list) out += (out.empty() ? "" : "|") + each;
  return out;
}

// The body must end its own last line, otherwise END:VCARD would be joined to it and the card
// would never close.
std::string Card(const std::string& body) { return "BEGIN:VCARD\r\n" + body + "END:VCARD\r\n"; }

TEST(EmailVCard, ReadsTheCasesOfTheTable) {
  // Some results worth tracing: a fold loses the line break and one blank, so "Lo", " ng" becomes
  // "Long". Latin-1 =E5 comes out as the UTF-8 bytes C3 A5. "Work,Press\, local, " gives two
  // categories, since the escaped comma doesn't split and the blank last entry is dropped. KIND is
  // lower-cased, and urn:uuid: is removed from members in either case.
  const CardCase cases[] = {
      {"4.0 PREF=1 marks the second", Card("VERSION:4.0\r\nN:Berg;Anna;;;\r\nEMAIL:a@x.org\r\nEMAIL;PREF=1:b@x.org\r\n"),
       true, "Berg", "Anna", "a@x.org|b@x.org", 1, "", "", ""},
      {"PREF=2 does not mark", Card("VERSION:4.0\r\nEMAIL:a@x.org\r\nEMAIL;PREF=2:b@x.org\r\n"), true, "", "",
       "a@x.org|b@x.org", 0, "", "", ""},
      {"3.0 TYPE list with pref", Card("VERSION:3.0\r\nEMAIL;TYPE=INTERNET:a@x.org\r\nEMAIL;TYPE=\"work,PREF\":b@x.org\r\n"),
       true, "", "", "a@x.org|b@x.org", 1, "", "", ""},
      {"2.1 bare PREF", Card("VERSION:2.1\r\nEMAIL;INTERNET:a@x.org\r\nEMAIL;PREF;INTERNET:b@x.org\r\n"), true, "", "",
       "a@x.org|b@x.org", 1, "", "", ""},
      {"folded line, LF endings", "BEGIN:VCARD\nN:Lo\n ng;Fir\n\tst\nEMAIL:fold@exa\n mple.org\nEND:VCARD\n", true,
       "Long", "First", "fold@example.org", 0, "", "", ""},
      {"quoted-printable with a soft break",
       Card("VERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=\r\n=C3=B6rg\r\n"), true,
       "M\xC3\xBCller", "J\xC3\xB6rg", "", -1, "", "", ""},
      {"2.1 bare QUOTED-PRINTABLE, Latin-1", Card("N;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:G=E5rd;=C5sa\r\n"), true,
       "G\xC3\xA5rd", "\xC3\x85sa", "", -1, "", "", ""},
      {"a card without e-mail", Card("VERSION:3.0\r\nN:Nomail;Nils\r\nTEL:1\r\n"), true, "Nomail", "Nils", "", -1, "",
       "", ""},
      {"4.0 group", Card("VERSION:4.0\r\nKIND:Group\r\nFN:Family\r\nMEMBER:urn:uuid:a1\r\nMEMBER:URN:UUID:b2\r\n"), true,
       "", "", "", -1, "group", "a1|b2", ""},
      {"3.0 categories with an escaped comma", Card("item1.CATEGORIES:Work,Press\\, local, \r\nN:\\;odd;x\r\n"), true,
       ";odd", "x", "", -1, "", "", "Work|Press, local"},
      {"the group prefix of a property", Card("item2.EMAIL;type=pref:g@x.org\r\n"), true, "", "", "g@x.org", 0, "", "",
       ""},
      {"truncated file", "BEGIN:VCARD\r\nN:Cut;Off\r\nEMAIL:cut@x.org\r\n", false, "", "", "", 0, "", "", ""},
      {"nested card", "BEGIN:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n", false, "", "", "", 0, "", "", ""},
      {"end without begin", "END:VCARD\r\n", false, "", "", "", 0, "", "", ""},
      {"no card at all", "just some text\r\n", false, "", "", "", 0, "", "", ""},
      {"a line over 64 KiB", Card("NOTE:" + std::string(70000, 'x') + "\r\n"), false, "", "", "", 0, "", "", ""},
      {"broken UTF-8 is replaced", Card("N:A\xFF;B\r\n"), true, "A?", "B", "", -1, "", "", ""},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VCardCard> cards;
    std::string error;
    ASSERT_EQ(ParseVCards(c.bytes, cards, &error), c.ok) << error;
    if (!c.ok) {
      // A refused input yields nothing at all: the truncated row holds a complete name and
      // address, yet no card may come back, and the reason must be given.
      EXPECT_TRUE(cards.empty());
      EXPECT_FALSE(error.empty());
      continue;
    }
    // This has to stop the test on failure, because cards[0] is read next.
    ASSERT_EQ(cards.size(), 1u);
    const VCardCard& card = cards[0];
    EXPECT_EQ(card.lastName, c.last);
    EXPECT_EQ(card.firstName, c.first);
    EXPECT_EQ(Joined(card.emails), c.emails);
    EXPECT_EQ(card.primaryEmail, c.primary);
    EXPECT_EQ(card.kind, c.kind);
    EXPECT_EQ(Joined(card.members), c.members);
    EXPECT_EQ(Joined(card.categories), c.categories);
  }
}

TEST(EmailVCard, RefusesAFileOver16MiB) {
  std::string big = Card("N:A;B\r\n");
  // The card itself is valid and is only padded with line breaks to one byte over the limit, so
  // nothing but the size can cause the refusal.
  big.resize(kVCardMaxFileBytes + 1, '\n');
  std::vector<VCardCard> cards;
  std::string error;
  EXPECT_FALSE(ParseVCards(big, cards, &error));
  EXPECT_NE(error.find("16 MiB"), std::string::npos);
}

TEST(EmailAddressBook, ReadsTheFolderInNameOrderAndSkipsADamagedFile) {
  std::unique_ptr<EmailAddressBook> book = EmailAddressBook::LoadFolder(sktest::FixturePath("vcard"));
  ASSERT_TRUE(book);
  // 10-family4 (two persons and a group), 20-work3 (two), 30-old21 (two); 40-truncated is skipped.
  const auto& people = book->People();
  // Groups are not counted as people. Indexes 0 and 1 come from the first file, 2 and 3 from the
  // second, 4 and 5 from the third; the checks below depend on that order.
  ASSERT_EQ(people.size(), 6u);
  EXPECT_EQ(people[0].firstName, "Anna");
  EXPECT_EQ(EmailAddressBook::PrimaryAddress(people[0]), "anna@work.example");
  EXPECT_EQ(EmailAddressBook::PrimaryAddress(people[2]), "carl@two.example");
  EXPECT_EQ(EmailAddressBook::PrimaryAddress(people[3]), "dana@example.net");
  EXPECT_EQ(people[4].lastName, "M\xC3\xBCller");
  // A person without an e-mail has an empty primary address, so callers needn't test for one
  // first.
  EXPECT_EQ(EmailAddressBook::PrimaryAddress(people[5]), "");

  std::vector<std::string> groups;
  for (const auto& group : book->Groups()) {
    std::string members;
    // Members are indexes into People(), written one after another without a separator:
    // "Family:01" means people 0 and 1. This stays readable only while every index has one digit.
    for (size_t m : group.members) members += std::to_string(m);
    groups.push_back(group.name + ":" + members);
  }
  // Card groups first, then the categories in the order they are first met.
  EXPECT_EQ(Joined(groups), "Family:01|Work:23|Press, local:2");
}

TEST(EmailAddressBook, AMissingFolderIsNoBook) {
  // The result is a null pointer, not a book without people, so callers must test it before use.
  EXPECT_FALSE(EmailAddressBook::LoadFolder(sktest::TempRoot() + "/no-such-book/"));
}

}  // namespace
