// String bridging between the native layer's strings (UTF-8 text), C strings,
// file-system paths and the program's string type: conversions that never let
// an error escape, a symbolic-link resolver and white-space trimming. Main
// thread only for the two conversions (they may show an alert); the rest any thread.
#pragma once

#include <optional>
#include <string>

namespace SKString {

// The text of a C path: the path itself when it is UTF-8, else its display form
// (g_filename_display_name); "" for null.
std::string StringWithFileSystemRepresentation(const char* path);
// The text of a program string read as UTF-8; "" when it is not UTF-8.
std::string StringWithVTString(const std::string& text);

// The UTF-8 C string of the text. Text that is not UTF-8 shows the alert
// "Exception in Skarda" and answers none.
std::optional<std::string> ExceptionHandledCString(const std::string& text);
// None for an empty text; else the file system's form of the path. A text that
// cannot be converted shows the same alert and answers none.
std::optional<std::string> ExceptionHandledFileSystemRepresentation(const std::string& text);

// The path with "~" expanded and every symbolic link on the way replaced by its
// destination; the text unchanged when it is relative, when something on the way
// does not exist or when the links loop.
std::string StringByResolvingAliasesAndSymlinksInPath(const std::string& path);

// Without trailing white space and line ends ("" when nothing else is left).
std::string StringByTruncatingWhiteSpace(const std::string& text);
// Without leading and trailing white space and line ends.
std::string StringByTrimmingWhitespace(const std::string& text);

}  // namespace SKString
