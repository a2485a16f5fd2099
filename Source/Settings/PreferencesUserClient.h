// The user, client and job group: 31 texts the variables offer (job name, fifteen
// facts about the user and fifteen about the current client). Loaded and saved on
// the main thread; read from any thread.
#pragma once

#include <array>
#include <string>

class CPreferences;

inline constexpr int kUserClientStringCount = 31;

// The keys in their fixed order: job, then user, then client.
const char* GetUserClientKey(int index);
struct UserClientSettings {
  std::array<std::string, kUserClientStringCount> strings;
};

// The 31 texts, in key order.
std::array<std::string, kUserClientStringCount>& GetUserClientStrings();

// Both do nothing while the application terminates.
void LoadUserClientPreferences(CPreferences* preferences);
void SaveUserClientPreferences(CPreferences* preferences);
