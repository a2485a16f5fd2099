// The 31 user, client and job texts as one record, the process-wide copy that the
// variable codes read, and the copying of their preference keys.
//
// Threads: records are plain values. The global copy is replaced on the main thread
// (start-up, the User/Client Variables dialog) and read by any expanding thread; a
// small lock keeps a reader from seeing a half-assigned text.
#pragma once

#include <string>

class CPreferences;

inline constexpr int kUserClientJobValueCount = 31;

class UserClientJobValues {
 public:
  UserClientJobValues() = default;
  virtual ~UserClientJobValues() = default;
  UserClientJobValues(const UserClientJobValues&) = default;
  UserClientJobValues& operator=(const UserClientJobValues&) = default;

  // Byte for byte, all 31 texts.
  bool operator==(const UserClientJobValues& other) const;
  bool operator!=(const UserClientJobValues& other) const { return !(*this == other); }

  // From the settings' in-memory values (the global preferences loaded first).
  void LoadFromPreferences();
  // Into the settings' in-memory values; they reach the database with the next save.
  void SaveToPreferences() const;

  // Member by position 0..30 in key order (job, user, client); null outside.
  std::string* Member(int index);
  const std::string* Member(int index) const;

  std::string m_jobName;
  std::string m_userName, m_userCompanyName, m_userAddress, m_userAddress2, m_userCity, m_userState,
      m_userZip, m_userCountry, m_userPhone, m_userMobile, m_userWeb, m_userEmail, m_user1, m_user2, m_user3;
  std::string m_clientName, m_clientCompanyName, m_clientAddress, m_clientAddress2, m_clientCity,
      m_clientState, m_clientZip, m_clientCountry, m_clientPhone, m_clientMobile, m_clientWeb, m_clientEmail,
      m_client1, m_client2, m_client3;
};

// Replaces the global copy as a whole.
void SetGlobalUserClientJobValues(const UserClientJobValues& values);
UserClientJobValues GetGlobalUserClientJobValues();

// Loads a record from the preferences and makes it the global copy (start-up).
void UpdateUserClientJobVariables();

// The global text of a user, client or job code (lower-cased); false when the code
// is none of them.
bool MatchUserClientCode(const std::string& lowerCode, std::string& value);
