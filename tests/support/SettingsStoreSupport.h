// The settings store a test makes current for its scope.
#pragma once

#include "Settings/SettingsStore.h"

namespace sktest {

// Makes `store` the current settings store until the end of the scope, then the
// one before again.
class CurrentStore {
 public:
  explicit CurrentStore(SettingsStore& store) : before(SettingsStore::MakeCurrent(&store)) {}
  ~CurrentStore() { SettingsStore::MakeCurrent(before); }
  CurrentStore(const CurrentStore&) = delete;
  CurrentStore& operator=(const CurrentStore&) = delete;

 private:
  SettingsStore* before;
};

// A settings store of the test's own, current while it lives. A fixture that takes
// it as a base has it current through SetUp, the case and TearDown: each case
// starts from the groups' defaults and leaves the process's store as it found it,
// whatever it changes. Objects that keep a group's address must end before it.
class OwnSettings {
 public:
  OwnSettings() = default;
  OwnSettings(const OwnSettings&) = delete;
  OwnSettings& operator=(const OwnSettings&) = delete;

  SettingsStore& OwnStore() { return store; }

 private:
  SettingsStore store;
  CurrentStore current{store};
};

}  // namespace sktest
