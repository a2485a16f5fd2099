#include "Source_GTK/Framework/SKEditServices.h"

SKEditServices& GetEditServices() {
  static SKEditServices services;
  return services;
}

bool SKLookupCode(const std::string& code, std::string& replacement) {
  replacement.clear();
  const SKEditServices& s = GetEditServices();
  return s.lookupCode && s.lookupCode(code, replacement);
}

char SKCodeDelimiter() {
  const SKEditServices& s = GetEditServices();
  return s.delimiter ? s.delimiter() : '\\';
}

bool SKAutocompleteActive() {
  const SKEditServices& s = GetEditServices();
  return s.autocompleteActive && s.autocompleteActive();
}

bool SKGlobalCompletion(const std::string& partialWord, std::string& completion) {
  completion.clear();
  const SKEditServices& s = GetEditServices();
  return s.globalCompletion && s.globalCompletion(partialWord, completion);
}
