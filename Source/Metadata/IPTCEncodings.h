// The text encodings offered for IIM data, and conversion between them. The names
// are those kept in the preferences; some reach iconv under another spelling and
// some are converted by tables of our own. Any thread.
#pragma once

#include <string>
#include <vector>

int IPTCGetEncodingCount();
// Empty outside 0..count-1.
std::string IPTCGetEncodingName(int index);
std::string IPTCGetEncodingDisplayName(int index);
// Index of the row whose name equals `name` exactly; -1 when none.
int IPTCFindEncoding(const std::string& name);

// Converts `text` in place between two encoding names of the table (or any iconv
// name). Equal names change nothing. Characters the target lacks become "?". False
// when a name is unknown or the conversion fails; `text` is then unchanged.
// ISO-8859-1 is read and written as photos carry it: 0x80..0x9F hold Windows-1252's
// characters where it has them.
bool IPTCConvertEncoding(std::string& text, const std::string& from, const std::string& to);

// The encoding of IIM text that no 1:90 dataset marks, judged from all the texts of
// one block together: UTF-8 when they are valid UTF-8 with a character beyond ASCII.
// Otherwise, when `setting` is Mac Roman, Windows-1252, Latin-1, ASCII or UTF-8,
// whichever of Windows-1252 and Mac Roman reads the bytes beyond ASCII as letters
// inside words (and as punctuation where punctuation stands); where neither does,
// `setting` (Windows-1252 for UTF-8 and ASCII, which hold no such bytes). Any other
// setting names a script of its own and is kept.
std::string IPTCGuessTextEncoding(const std::vector<std::string>& texts, const std::string& setting);
