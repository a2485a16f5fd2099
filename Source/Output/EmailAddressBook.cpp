/*
 * Builds an in-memory address book from a folder of vCard files. LoadFolder picks and sorts the
 * file names, reads each file through ReadCapped and lets ParseVCards add to one list of cards.
 * The constructor then turns that list into people and groups, with groups referring to people by
 * index into m_people. That index is the link between the two lists, so the order of people must
 * not change once groups are filled.
 */
#include "Output/EmailAddressBook.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <dirent.h>
#include <sys/stat.h>

#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"

namespace {

std::string gTestFolder;

bool IsVCardName(const std::string& name) {
  // Five characters is the shortest accepted name, such as "a.vcf". The test also keeps size() - 4
  // below from wrapping on short names.
  if (name.size() < 5 || name[0] == '.') return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == ".vcf";
}

// At most one byte over the limit is read, so an oversized file is refused without
// holding all of it.
bool ReadCapped(const std::string& path, std::string& out, std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = "it cannot be opened";
    return false;
  }
  out.clear();
  char block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
    out.append(block, got);
    if (out.size() > kVCardMaxFileBytes) break;
  }
  // fread returns 0 both at the end of the file and on an error, so ferror tells them apart, and
  // it must be asked before fclose.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) error = "it cannot be read";
  return !failed;
}

}  // namespace

EmailAddressBook::EmailAddressBook(const std::vector<VCardCard>& cards) {
  std::map<std::string, size_t> personByUID;
  // Group cards wait here until every person is known, since a group may come before its members.
  // The pointers refer to the caller's cards, which stay unchanged during construction.
  std::vector<const VCardCard*> groupCards;
  for (const VCardCard& card : cards) {
    if (card.kind == "group") {
      groupCards.push_back(&card);
      continue;
    }
    Person person;
    person.hasLastName = card.hasLastName;
    person.hasFirstName = card.hasFirstName;
    person.lastName = card.lastName;
    person.firstName = card.firstName;
    person.emails = card.emails;
    person.primaryEmail = card.primaryEmail;
    // The index is taken before the push_back, so it is the one this person is about to get.
    // emplace keeps the first entry, so with a repeated UID the earlier person is the one groups
    // find.
    if (!card.uid.empty()) personByUID.emplace(card.uid, m_people.size());
    m_people.push_back(std::move(person));
  }
  // Finds or creates a group by exact name, so a group card and a category both called "Choir"
  // share one group. The reference is good only until the next new group, because push_back may
  // move the vector.
  auto groupNamed = [&](const std::string& name) -> Group& {
    for (Group& group : m_groups)
      if (group.name == name) return group;
    m_groups.push_back(Group{name, {}});
    return m_groups.back();
  };
  // A person listed twice, or through both a group card and a category, is kept once at the first
  // position.
  auto addMember = [](Group& group, size_t person) {
    if (std::find(group.members.begin(), group.members.end(), person) == group.members.end())
      group.members.push_back(person);
  };
  for (const VCardCard* card : groupCards) {
    if (card->formattedName.empty()) continue;  // a group without a name is left out
    Group& group = groupNamed(card->formattedName);
    for (const std::string& uid : card->members) {
      const auto found = personByUID.find(uid);
      // A member UID that matches no person in the book is dropped silently.
      if (found != personByUID.end()) addMember(group, found->second);
    }
  }
  // Counts only the cards that became people, to match m_people. For the cards group, Ann, Bob,
  // Ann is 0 and Bob is 1.
  size_t index = 0;
  for (const VCardCard& card : cards) {
    if (card.kind == "group") continue;
    for (const std::string& category : card.categories) addMember(groupNamed(category), index);
    ++index;
  }
}

std::string EmailAddressBook::PrimaryAddress(const Person& person) {
  // Covers -1 as well as an index past the end of emails.
  if (person.primaryEmail < 0 || static_cast<size_t>(person.primaryEmail) >= person.emails.size()) return {};
  return person.emails[static_cast<size_t>(person.primaryEmail)];
}

std::unique_ptr<EmailAddressBook> EmailAddressBook::LoadFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return nullptr;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir))
    if (IsVCardName(entry->d_name)) names.push_back(entry->d_name);
  ::closedir(dir);
  // readdir gives no fixed order. Sorting makes people indexes, group order and the winner of a
  // repeated UID the same on each load. The comparison is by byte, so "B.vcf" comes before
  // "a.vcf".
  std::sort(names.begin(), names.end());
  std::vector<VCardCard> cards;
  for (const std::string& name : names) {
    const std::string path = PathUtils::AppendPathComponent(folder, name);
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is read, while a folder named
    // "x.vcf" is passed over without a log line.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::string bytes, error;
    if (ReadCapped(path, bytes, error) && ParseVCards(bytes, cards, &error)) continue;
    SKLog("EmailAddressBook: skipped %s: %s", path.c_str(), error.c_str());
  }
  // A folder without usable files still gives a book, just an empty one; null is kept for a folder
  // that cannot be opened.
  return std::make_unique<EmailAddressBook>(cards);
}

std::string EmailAddressBook::SharedFolder() {
  if (!gTestFolder.empty()) return gTestFolder;
  return GetPreferencesFolder() + "AddressBook/";
}

// An empty string brings back the preferences folder.
void EmailAddressBook::SetSharedFolderForTesting(const std::string& folder) { gTestFolder = folder; }

std::unique_ptr<EmailAddressBook> EmailAddressBook::LoadShared() { return LoadFolder(SharedFolder()); }
