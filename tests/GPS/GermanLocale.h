// Runs a test under a decimal-comma locale, where a conversion that is not pinned
// to the C locale reads "45.5" as 45 and writes "45,500000".
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "TestSupport.h"

class GermanLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPrevious = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
      SK_MISSING("the de_DE.UTF-8 locale");
  }
  void TearDown() override { std::setlocale(LC_ALL, mPrevious.c_str()); }

 private:
  std::string mPrevious;
};
