// The toolkit-free rules of the edit controls: positions in UTF-16 units (as the
// dialogs count them) against UTF-8 text, selection and range arithmetic, the
// bounded copy into a caller's buffer, the number formats, and the scans of live
// code replacement and word completion. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Foundation/ControlRules.h"  // UTF16Length

// Positions. A UTF-16 position inside a surrogate pair counts as the pair's end;
// positions past the end are the end.
size_t UTF16ToCharOffset(const std::string& utf8, size_t units);
size_t CharToUTF16Offset(const std::string& utf8, size_t chars);
size_t UTF16ToByteOffset(const std::string& utf8, size_t units);
size_t ByteToUTF16Offset(const std::string& utf8, size_t bytes);

struct SKEditRange {
  size_t start = 0;
  size_t end = 0;  // one past the last unit
  bool operator==(const SKEditRange&) const = default;
};
// The range SetSel selects in a text of `length` units: a negative end means the
// end of the text; start and end are kept inside the text and in order.
SKEditRange SelectionForSetSel(size_t length, int32_t start, int32_t end);
// The range GetTextRange reads; empty when start is outside the text or the
// range is empty.
SKEditRange RangeForGetTextRange(size_t length, int32_t start, int32_t end);

// Copies `text` into `buffer` of `size` bytes: cut at the last whole UTF-8
// character that fits before the terminating zero, always terminated. A size of
// 0 writes nothing.
void CopyTextToBuffer(const std::string& text, char* buffer, size_t size);

// The number formats of edit fields: "0" (unsigned) and "0;0;-0" (signed).
enum class SKNumberFormat { kNone, kUnsigned, kSigned };
SKNumberFormat NumberFormatForKind(const std::string& kind);
const char* NumberFormatPattern(SKNumberFormat format);
// Whether a field of that format may hold `text` while it is typed (an empty
// text and, for signed fields, a lone minus are allowed).
bool NumberFormatAllows(SKNumberFormat format, const std::string& text);

// One live code replacement: the delimited token at bytes [start, start + length)
// of the text is to become `replacement`.
struct SKCodeReplacement {
  size_t start = 0;
  size_t length = 0;
  std::string replacement;
};
using SKCodeLookup = std::function<bool(const std::string& code, std::string& replacement)>;
// The first delimited code of `utf8` the lookup knows, scanning bytes from the
// start: adjacent delimiters are skipped, and so is an unknown code, whose
// closing delimiter may then open the next token. The range is the token's first
// occurrence in the text. False when there is none.
bool FindCodeReplacement(const std::string& utf8, char delimiter, const SKCodeLookup& lookup,
                         SKCodeReplacement& found);

// The partial word word completion works on, for a caret at byte `caret` with an
// empty selection: the bytes back to a separator (tab, LF, CR, space, comma, full
// stop, colon, semicolon, closing brace) or the delimiter. Empty when the caret is
// inside a word (not at the end and not before a separator) or the word is
// shorter than two characters.
std::string CompletionPartialWord(const std::string& utf8, size_t caret, char delimiter);
