// The address book of the e-mail feature: every ".vcf" file of the folder
// "AddressBook" in the preferences folder, read in file-name order and card order.
// Groups are vCard 4 cards of KIND group (their MEMBER persons, by UID) and the
// vCard 3 CATEGORIES values (the persons that carry one). A missing or damaged
// file is skipped with one log line. Main thread; read afresh at each use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Output/EmailVCard.h"

class EmailAddressBook {
 public:
  struct Person {
    bool hasLastName = false, hasFirstName = false;
    std::string lastName, firstName;
    std::vector<std::string> emails;
    int primaryEmail = -1;  // index into emails; -1 without a primary address
  };
  struct Group {
    std::string name;
    std::vector<size_t> members;  // indexes into People(), in order
  };

  // The book made of these cards (tests, and the loader below).
  explicit EmailAddressBook(const std::vector<VCardCard>& cards);

  const std::vector<Group>& Groups() const { return m_groups; }
  const std::vector<Person>& People() const { return m_people; }
  // The person's primary address, or "" when there is none.
  static std::string PrimaryAddress(const Person& person);

  // The book of that folder; null when the folder does not exist.
  static std::unique_ptr<EmailAddressBook> LoadFolder(const std::string& folder);
  // The shared book: the folder set for tests, else "AddressBook" in the
  // preferences folder; null when it does not exist.
  static std::unique_ptr<EmailAddressBook> LoadShared();
  static std::string SharedFolder();
  static void SetSharedFolderForTesting(const std::string& folder);

 private:
  std::vector<Group> m_groups;
  std::vector<Person> m_people;
};
