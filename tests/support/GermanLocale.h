// Runs a test under a decimal-comma locale, where a conversion that is not pinned
// to the C locale reads "45.5" as 45 and writes "45,500000".
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

namespace sktest {

// The German locale for the length of a scope; false from Active() when the
// machine lacks it (the caller reports it missing).
class ScopedGermanLocale {
 public:
  ScopedGermanLocale() : mPrevious(std::setlocale(LC_ALL, nullptr)) {
    mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
  }
  ~ScopedGermanLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
  ScopedGermanLocale(const ScopedGermanLocale&) = delete;
  ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;
  bool Active() const { return mActive; }

 private:
  std::string mPrevious;
  bool mActive = false;
};

}  // namespace sktest

class GermanLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mLocale = std::make_unique<sktest::ScopedGermanLocale>();
    if (!mLocale->Active()) SK_MISSING("the de_DE.UTF-8 locale");
  }
  void TearDown() override { mLocale.reset(); }

 private:
  std::unique_ptr<sktest::ScopedGermanLocale> mLocale;
};
