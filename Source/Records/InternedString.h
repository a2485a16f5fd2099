// An immutable text whose equal values share one reference-counted copy
// process-wide, so thousands of records with the same folder or camera stay small.
// Any thread: the shared table is guarded by its own mutex, and a value may be
// copied and read from several threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class InternedString {
 public:
  InternedString() = default;
  InternedString(const std::string& text) { Assign(text); }
  InternedString(const char* text) { Assign(text ? std::string(text) : std::string()); }

  InternedString& operator=(const std::string& text) {
    Assign(text);
    return *this;
  }
  InternedString& operator=(const char* text) {
    Assign(text ? std::string(text) : std::string());
    return *this;
  }

  const std::string& str() const { return mText ? *mText : Empty(); }
  operator const std::string&() const { return str(); }
  const char* c_str() const { return str().c_str(); }
  bool empty() const { return !mText || mText->empty(); }
  size_t size() const { return str().size(); }
  void clear() { mText.reset(); }

  // Equal texts share one copy, so equality is a pointer compare.
  bool operator==(const InternedString& o) const { return mText == o.mText; }
  bool operator!=(const InternedString& o) const { return mText != o.mText; }
  bool operator==(const std::string& o) const { return str() == o; }
  bool operator!=(const std::string& o) const { return str() != o; }

  // Distinct texts currently held by the table (for tests).
  static size_t TableSize();

 private:
  void Assign(const std::string& text);
  static const std::string& Empty();

  std::shared_ptr<const std::string> mText;  // null for the empty text
};
