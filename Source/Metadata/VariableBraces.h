// The escape of a literal brace in a {variable} template, undone by the engine after
// its last pass and by the metadata code's own titles.
#pragma once

#include <string>

// "{{" -> "{" and "}}" -> "}", left to right, pairs never overlapping ("{{{" -> "{{").
void UnescapeVariableBraces(std::string& text);
