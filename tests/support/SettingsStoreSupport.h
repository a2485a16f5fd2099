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

}  // namespace sktest
