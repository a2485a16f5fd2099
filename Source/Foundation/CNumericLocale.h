// Numbers written to or read from files take the C locale's form ("1.100000"),
// whatever locale the process runs in. While an object lives, printf and scanf of
// this thread use the C locale; other threads are not affected.
#pragma once

#include <locale.h>

class CNumericLocale {
 public:
  CNumericLocale() : mPrevious(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CNumericLocale() {
    if (mPrevious) uselocale(mPrevious);
  }
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
  }
  locale_t mPrevious;
};
