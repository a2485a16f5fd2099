// Small authority documents written in the tests, and archives made with Info-ZIP.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace qwtest {

// Builds authority XML from the inside out: terms are joined by the caller into one string,
// wrapped into an authority and then into a document, which can be packed into an archive under a
// password. Texts are pasted in without escaping, so names must not contain quotes, ampersands or
// angle brackets. Ids are 32 hexadecimal digits, and a child term points to its parents by the
// same id text.
inline std::string Id(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%032X", n);
  return text;
}

inline std::string Term(const std::string& name, const std::string& id, const std::vector<std::string>& parents,
                        const std::string& property = "", const std::vector<std::string>& values = {},
                        const std::string& relationship = "", const std::string& related = "") {
  std::string xml = "<Term Name=\"" + name + "\" Id=\"" + id + "\" IsPlaceholder=\"false\">";
  // A term without parents gets no ParentTerms element at all, which makes it a top term.
  if (!parents.empty()) {
    xml += "<ParentTerms>";
    for (const std::string& p : parents) xml += "<Term Id=\"" + p + "\"/>";
    xml += "</ParentTerms>";
  }
  // The values are written only together with a property name; without one they are ignored, as is
  // the related name without a relationship.
  if (!property.empty()) {
    xml += "<ExtendedProperties><ExtendedProperty Name=\"" + property + "\"><PropertyValues>";
    for (const std::string& v : values) xml += "<PropertyValue Name=\"" + v + "\"/>";
    xml += "</PropertyValues></ExtendedProperty></ExtendedProperties>";
  }
  if (!relationship.empty())
    xml += "<Relationships><Relationship Name=\"" + relationship + "\"><RelationshipValues><RelationshipValue Name=\"" +
           related + "\"/></RelationshipValues></Relationship></Relationships>";
  return xml + "</Term>";
}

inline std::string Authority(const std::string& name, const std::string& id, const std::string& terms,
                             bool searchable = true, bool editable = false) {
  return "<Authority Name=\"" + name + "\" Id=\"" + id + "\" IsSearchable=\"" + (searchable ? "true" : "false") +
         "\" IsEditable=\"" + (editable ? "true" : "false") + "\"><Terms>" + terms + "</Terms></Authority>";
}

inline std::string Doc(const std::string& body) { return "<ArrayOfAuthority>" + body + "</ArrayOfAuthority>"; }

// Subject > Places > Harbor, with Subject's id 1 (Id(1)).
inline std::string FixtureXML() {
  // Read once per process and then kept, so later calls do not touch the file.
  static const std::string text = sktest::ReadFile(sktest::FixturePath("qw/data.xml"));
  return text;
}

// An archive of the given entries, in order, made by Info-ZIP's zip.
inline std::string MakeArchive(const std::string& dir, const std::string& name, const std::string& password,
                               const std::vector<std::pair<std::string, std::string>>& entries, bool zip64 = false) {
  // With -j the entries are stored by bare name, without the temporary folder's path, and -X
  // leaves out extra file attributes.
  std::vector<std::string> argv = {"zip", "-q", "-j", "-X", "-P", password};
  if (zip64) argv.push_back("-fz");
  argv.push_back(dir + "/" + name);
  for (const auto& [entry, bytes] : entries) {
    sktest::WriteFile(dir + "/" + entry, bytes);
    argv.push_back(dir + "/" + entry);
  }
  // zip adds to an archive that already exists, so an earlier one of this name has to go first or
  // its entries would stay.
  std::remove((dir + "/" + name).c_str());
  sktest::Run(argv);
  return dir + "/" + name;
}

}  // namespace qwtest
