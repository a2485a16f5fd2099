// The built-in field layouts of IPTC Info and the Stationery Pad. A field's label is
// its identifier and a colon unless given; rows are 0 unless given; every entry is
// enabled and takes its group's column and visibility.
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"

namespace {

struct DefaultField {
  const char* identifier;
  int rows = 0;
  const char* label = nullptr;
};

struct DefaultGroup {
  int heading;  // "Group Label N"
  const char* headingLabel;  // null: the identifier itself
  std::vector<DefaultField> fields;
  int column;
  bool visible;
};

const DefaultField kLocationCreated = {"Location Created", 0, "Location in which the image was created:"};

const std::vector<DefaultGroup>& InfoGroups() {
  static const std::vector<DefaultGroup> groups = {
      {1, "Image Content", {{"Description/Caption", 8}, {"Description Writers"}, {"Headline", 3}, {"Keywords", 3},
                            {"Persons shown"}, {"Featured Org. Name"}, {"Featured Org. Code"}, {"IPTC Scene"}}, 0, true},
      {2, "Image Rights", {{"Creator/Photographer"}, {"Creator's Job Title"}, {"Copyright", 3}, {"Credit"}, {"Source"},
                           {"Copyright URL"}, {"Rights Usage Terms", 3}}, 0, true},
      {3, "Event and Location", {{"Event"}, {"Time and Date"}, {"City"}, {"Location"}, {"State/Province"}, {"Country"},
                                 {"ISO Country Code"}, {"IPTC Subject Code"}, {"Intellectual Genre"}}, 0, true},
      {4, "Locations Taken and Shown", {kLocationCreated, {"Location Shown", 5}}, 0, true},
      {5, "Status", {{"Title/Object Name"}, {"Job ID/Trans Ref"}, {"Special Instructions", 3}, {"Edit Status"},
                     {"Category"}, {"Supp Cat 1"}, {"Supp Cat 2"}, {"Supp Cat 3"}, {"Urgency"}}, 0, true},
      {6, "Models, Properties, and Artwork", {{"Model Ages"}, {"Additional Model Info", 1}, {"Model Age Disclosure"},
                                              {"Model Release Status"}, {"Model Release IDs"},
                                              {"Property Release Status"}, {"Property Release IDs"},
                                              {"Artwork or Object", 5}}, 0, true},
      {7, "Contact Info", {{"Contact Address", 3}, {"Contact City"}, {"Contact State"}, {"Contact Zip"},
                           {"Contact Country"}, {"Contact Emails", 3}, {"Contact Phones", 3},
                           {"Contact Web URLs", 3}}, 0, true},
      {8, "Licensing", {{"Image Creators", 5}, {"Copyright Owners", 5}, {"Image Supplier Name"},
                        {"Image Supplier ID"}, {"Supplier's Image ID"}, {"Image Registry Entries", 5}}, 0, true},
      {9, "Media", {{"Max. Image Dimensions"}, {"Digital Source Type"}}, 0, true},
      {10, "Getty Images", {{"Personality"}, {"Composition"}, {"Image Rank"}, {"Call for Image"},
                            {"Exclusive Coverage"}, {"Routing Destinations", 3}, {"Routing Exclusions", 3}}, 0, false},
      {11, nullptr, {}, 0, false}, {12, nullptr, {}, 0, false}, {13, nullptr, {}, 0, false},
      {14, nullptr, {}, 0, false}, {15, nullptr, {}, 0, false}, {16, nullptr, {}, 0, false},
      {17, nullptr, {}, 0, false}, {18, nullptr, {}, 0, false}, {19, nullptr, {}, 0, false},
      {20, nullptr, {}, 0, false},
  };
  return groups;
}

const std::vector<DefaultGroup>& StationeryGroups() {
  static const std::vector<DefaultGroup> groups = {
      {1, "Image Content", {{"Description/Caption", 8}, {"Description Writers"}, {"Headline", 3}, {"Keywords", 5},
                            {"Persons shown"}, {"Featured Org. Name"}, {"Featured Org. Code"}, {"IPTC Scene"}}, 0, true},
      {2, "Image Rights", {{"Creator/Photographer"}, {"Creator's Job Title"}, {"Copyright", 3}, {"Credit"}, {"Source"},
                           {"Copyright URL"}, {"Rights Usage Terms", 3}}, 0, true},
      {3, "Status", {{"Title/Object Name"}, {"Job ID/Trans Ref"}, {"Special Instructions", 3}, {"Edit Status"},
                     {"Category"}, {"Supp Cat 1"}, {"Supp Cat 2"}, {"Supp Cat 3"}, {"Urgency"}}, 0, true},
      {4, "Contact Info", {{"Contact Address", 3}, {"Contact City"}, {"Contact State"}, {"Contact Zip"},
                           {"Contact Country"}, {"Contact Emails", 3}, {"Contact Phones", 3},
                           {"Contact Web URLs", 3}}, 0, true},
      {5, "Media", {{"Max. Image Dimensions"}, {"Digital Source Type"}}, 0, true},
      {6, "Image Preferences", {{"Color Class"}, {"Rating"}, {"Tag"}}, 0, true},
      {7, "Event and Location", {{"Event"}, {"Date"}, {"City"}, {"Location"}, {"State/Province"}, {"Country"},
                                 {"ISO Country Code"}, {"IPTC Subject Code"}, {"Intellectual Genre"}}, 1, true},
      {8, "Locations Taken and Shown", {kLocationCreated, {"Location Shown", 5}}, 1, true},
      {9, "Models, Properties, and Artwork", {{"Model Ages"}, {"Additional Model Info", 1}, {"Model Age Disclosure"},
                                              {"Model Release Status"}, {"Model Release IDs"},
                                              {"Property Release Status"}, {"Property Release IDs"},
                                              {"Artwork or Object", 5}}, 1, true},
      {10, "Licensing", {{"Image Creators", 5}, {"Copyright Owners", 5}, {"Image Supplier Name"},
                         {"Image Supplier ID"}, {"Supplier's Image ID"}, {"Image Registry Entries", 5}}, 1, true},
      {11, "Getty Images", {{"Personality"}, {"Composition"}, {"Image Rank"}, {"Call for Image"},
                            {"Exclusive Coverage"}, {"Routing Destinations", 3}, {"Routing Exclusions", 3}}, 1, false},
      {12, nullptr, {}, 0, false}, {13, nullptr, {}, 0, false}, {14, nullptr, {}, 0, false},
      {15, nullptr, {}, 0, false}, {16, nullptr, {}, 1, false}, {17, nullptr, {}, 1, false},
      {18, nullptr, {}, 1, false}, {19, nullptr, {}, 1, false}, {20, nullptr, {}, 1, false},
  };
  return groups;
}

void BuildLayout(const char* key, const std::vector<DefaultGroup>& groups, std::string& text) {
  text.clear();
  XMLDocument document;
  if (!document.NewDocument()) return;
  xmlNodePtr root = document.CreateRootElement(key);
  document.AddDoubleChild(root, "Version", 1.1);
  int index = 0;
  for (const DefaultGroup& group : groups) {
    const std::string heading = "Group Label " + std::to_string(group.heading);
    AddLayoutFieldElement(document, index++, heading, group.headingLabel ? group.headingLabel : heading, 0,
                          group.column, true, group.visible);
    for (const DefaultField& field : group.fields) {
      const std::string label = field.label ? field.label : std::string(field.identifier) + ":";
      AddLayoutFieldElement(document, index++, field.identifier, label, field.rows, group.column, true,
                            group.visible);
    }
  }
  document.AddIntChild(root, "NumFields", index);
  document.SaveToString(text);
}

}  // namespace

void BuildDefaultIPTCInfoLayout(std::string& text) { BuildLayout(kCustomizedIPTCInfoSettings, InfoGroups(), text); }

void BuildDefaultIPTCStationeryLayout(std::string& text) {
  BuildLayout(kCustomizedIPTCStationerySettings, StationeryGroups(), text);
}

void BuildDefaultIPTCLayout(const std::string& key, std::string& text) {
  if (key == kCustomizedIPTCInfoSettings)
    BuildDefaultIPTCInfoLayout(text);
  else
    BuildDefaultIPTCStationeryLayout(text);
}
