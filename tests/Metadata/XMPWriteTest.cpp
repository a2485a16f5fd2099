// Writing records into XMP: full and update mode, packet updates that keep foreign
// properties, the padding policy and fixed-size packets, a full round trip and the
// same packet as exiftool reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPToolkit.h"
#include "Metadata/XMPWrite.h"
#include "TestSupport.h"

namespace {

using namespace IPTC_XMP_Utils;

// Builds without preferences or image info. onlyFlagged chooses between full mode (false) and
// update mode (true). A failed build is reported, and the text so far is returned.
std::string Build(const IPTCRec& rec, bool onlyFlagged, bool withStationery = false) {
  std::string out;
  EXPECT_TRUE(BuildIPTCRecordAsXMP(nullptr, nullptr, &rec, out, onlyFlagged, withStationery));
  return out;
}

// Parses the packet in the constructor and looks values up by namespace and plain name. Bytes the
// toolkit refuses make the constructor throw, which ends the test.
struct Tree {
  XMPMeta meta;
  explicit Tree(const std::string& text) { meta.ParseFromBuffer(text.data(), text.size()); }
  bool Has(const char* ns, const char* name) const {
    return meta.DoesPropertyExist(ns, XMPComposeQualifiedName(ns, name));
  }
  // Gives "" both for a missing property and for an empty one, so tests that care about the
  // difference ask Has as well.
  std::string Simple(const char* ns, const char* name) const {
    std::string v;
    meta.GetSimpleProperty(ns, XMPComposeQualifiedName(ns, name), &v);
    return v;
  }
  // Array indexes start at 1 and run up to and including the count. An array that isn't there
  // gives an empty list, while an item without text gives an empty string in its place.
  std::vector<std::string> Items(const char* ns, const char* name) const {
    std::vector<std::string> out;
    const std::string path = XMPComposeQualifiedName(ns, name);
    for (int i = 1; i <= meta.CountArrayItems(ns, path); ++i) {
      std::string v;
      meta.GetArrayItem(ns, path, i, &v);
      out.push_back(v);
    }
    return out;
  }
  // Reads the default text of a language alternative such as dc:description. As with Simple, a
  // missing property and an empty text both come back as "".
  std::string Default(const char* ns, const char* name) const {
    std::string v;
    meta.GetDefaultLocalizedText(ns, XMPComposeQualifiedName(ns, name), &v);
    return v;
  }
};

class XMPWrite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitXMP()); }
};

// Besides leaving out empty fields, full mode treats an urgency of "0" as no value and turns the
// carriage return in the caption into a line feed.
TEST_F(XMPWrite, FullModeWritesValuesAndSkipsEmptyOnes) {
  IPTCRec rec;
  rec.dateCreated = VTDateTime();  // never given a date
  rec.caption = "Line one\rLine two";
  rec.city = "Paris";
  rec.urgency = "0";
  rec.supplementalCategory3 = "Third";
  Tree t(Build(rec, false));
  EXPECT_EQ(t.Default(kXMPNS_dc, "description"), "Line one\nLine two");
  EXPECT_EQ(t.Simple(kXMPNS_photoshop, "City"), "Paris");
  EXPECT_FALSE(t.Has(kXMPNS_photoshop, "Urgency"));
  EXPECT_FALSE(t.Has(kXMPNS_photoshop, "Headline"));
  // Only the third category has a value. The two before it are written as single blanks, since the
  // position in the array tells which of the three fields an item belongs to.
  EXPECT_EQ(t.Items(kXMPNS_photoshop, "SupplementalCategories"), (std::vector<std::string>{" ", " ", "Third"}));
  // A record without a date writes no date at all.
  EXPECT_FALSE(t.Has(kXMPNS_photoshop, "DateCreated"));
  EXPECT_FALSE(t.Has(kXMPNS_xmp, "CreateDate"));
  // No marks without an image info, but the prefs summary with -1 each.
  for (const char* name : {"ColorClass", "Tagged"}) EXPECT_FALSE(t.Has(kXMPNS_skarda, name)) << name;
  EXPECT_FALSE(t.Has(kXMPNS_xmp, "Label"));
  EXPECT_FALSE(t.Has(kXMPNS_xmp, "Rating"));
  EXPECT_FALSE(t.Has(kXMPNS_aux, "ImageNumber"));
  EXPECT_EQ(t.Simple(kXMPNS_skarda, "Prefs"), "-1:-1:-1:-00001");
  EXPECT_EQ(t.Simple(kXMPNS_skarda, "SKVersion"), "SK5");
  EXPECT_FALSE(t.Has(kXMPNS_xmpRights, "Marked"));
}

// In update mode the flag decides, not the value. The headline and keywords have values but no
// flag and are left out, while the caption and scene are flagged and empty and are written as
// empty.
TEST_F(XMPWrite, UpdateModeWritesOnlyFlaggedFields) {
  IPTCRec rec;
  rec.headline = "Not flagged";
  rec.locationCreated.city = "Oslo";
  rec.keywords = "k1";
  IPTCSetFieldFlag(&rec, 1, kIPTCCaption, 0);
  // The last argument is the item within the field, here the second supplemental category; the
  // fields without items use 0.
  IPTCSetFieldFlag(&rec, 1, kIPTCSupplementalCategory, 2);
  IPTCSetFieldFlag(&rec, 1, 0x8001, 0);  // scene, empty
  rec.supplementalCategory2 = "Two";
  Tree t(Build(rec, true));
  // The check for presence is needed next to the one for "", as Default would also return "" if
  // the description were missing.
  EXPECT_TRUE(t.Has(kXMPNS_dc, "description"));
  EXPECT_EQ(t.Default(kXMPNS_dc, "description"), "");
  EXPECT_FALSE(t.Has(kXMPNS_photoshop, "Headline"));
  EXPECT_FALSE(t.Has(kXMPNS_dc, "subject"));
  // The array ends at the flagged second item. The first isn't flagged and gets a blank to hold
  // its position, and the third isn't written.
  EXPECT_EQ(t.Items(kXMPNS_photoshop, "SupplementalCategories"), (std::vector<std::string>{" ", "Two"}));
  // A flagged empty list becomes an array with one empty item, so the property is present in the
  // packet and can stand for a cleared field.
  EXPECT_EQ(t.Items(kXMPNS_Iptc4xmpCore, "Scene"), (std::vector<std::string>{""}));
  // A non-empty location created is written unflagged.
  EXPECT_TRUE(t.Has(kXMPNS_Iptc4xmpExt, "LocationCreated"));
  // Update mode writes no marks.
  EXPECT_FALSE(t.Has(kXMPNS_skarda, "Prefs"));
}

// The blanks around the bars are dropped, so "Places | Europe | Oslo" is written as
// "Places|Europe|Oslo". The hierarchical list is the same under both settings; the preference
// decides just whether the path is repeated in dc:subject.
TEST_F(XMPWrite, StructuredKeywordPreferenceKeepsHierarchiesOutOfSubject) {
  IPTCRec rec;
  rec.keywords = "flat, Places | Europe | Oslo";
  for (bool hierOnly : {false, true}) {
    XMPMappingSettings s;
    s.structuredKeywordsHierarchicalOnly = hierOnly;
    // The settings are shared state that Build picks up without being given them, which is why
    // they have to be set before the build.
    XMPSetMappingSettings(s);
    Tree t(Build(rec, false));
    std::vector<std::string> subject = {"flat"};
    if (!hierOnly) subject.push_back("Places|Europe|Oslo");
    EXPECT_EQ(t.Items(kXMPNS_dc, "subject"), subject) << hierOnly;
    EXPECT_EQ(t.Items(kXMPNS_lr, "hierarchicalSubject"), (std::vector<std::string>{"Places|Europe|Oslo"}));
  }
  // Puts the defaults back, as the settings would otherwise carry over into tests that run later
  // in the same process.
  XMPSetMappingSettings(XMPMappingSettings());
}

// Flags are written as hexadecimal text. An item number stands ahead of the field's own digits:
// supplemental category 0x214 with item 3 becomes 0x3214, and the caption with item 0 is plain
// 0x278. The list doesn't follow the order in which the flags were set.
TEST_F(XMPWrite, StationeryPacketCarriesFlagLists) {
  IPTCRec rec;
  rec.caption = "c";
  IPTCSetFieldFlag(&rec, 1, kIPTCCaption, 0);
  IPTCSetFieldFlag(&rec, 1, kIPTCSupplementalCategory, 3);
  IPTCSetMergeFlag(&rec, 1, kIPTCKeywords, 0);
  Tree t(Build(rec, false, true));
  EXPECT_EQ(t.Items(kXMPNS_skarda, "FieldsToApply"), (std::vector<std::string>{"0x00", "0x3214", "0x278"}));
  EXPECT_EQ(t.Items(kXMPNS_skarda, "FieldsToMerge"), (std::vector<std::string>{"0x00", "0x219"}));
  EXPECT_FALSE(t.Has(kXMPNS_skarda, "Prefs"));
  // A record without flags still gives a list with the leading "0x00", so the property is there
  // even when no field is to be applied.
  Tree empty(Build(IPTCRec(), false, true));
  EXPECT_EQ(empty.Items(kXMPNS_skarda, "FieldsToApply"), (std::vector<std::string>{"0x00"}));
}

// A packet as exiftool writes it, with foreign properties of several kinds.
const char kForeign[] =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
    " xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'"
    " xmlns:exif='http://ns.adobe.com/exif/1.0/'"
    " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'"
    " xmp:Label='Client picks' crs:Exposure2012='+0.50' photoshop:City='Old' photoshop:Headline='Old head'"
    " exif:DateTimeOriginal='2001-01-01T00:00:00'/></rdf:RDF></x:xmpmeta>";

// Runs an update on a copy of the packet. With pad set, size is the wanted packet size; always is
// the preference that rewrites the label. The output string is assigned on success alone, so after
// a failure it still holds what it held before.
bool Update(const std::string& in, const IPTCRec& rec, std::string& out, bool pad = false, uint32_t size = 0,
            bool always = false) {
  uint32_t length = static_cast<uint32_t>(in.size());
  // The buffer goes in by address together with its length, and both are read again after the call
  // because the packet may have changed in size. It is allocated with malloc to match the free
  // below. No zero byte follows the text, so the length is what bounds it.
  auto* buf = static_cast<uint8_t*>(std::malloc(length));
  std::memcpy(buf, in.data(), length);
  KIVLocalImageInfoRec info;
  KIVPrefs prefs;
  prefs.alwaysUpdateXMPLabel = always;
  const bool ok = IPTC_XMP_Utils::XMPUpdateIPTC(&prefs, &buf, &length, &info, &rec, pad, size, false, false);
  if (ok) out.assign(reinterpret_cast<char*>(buf), length);
  std::free(buf);
  return ok;
}

// The properties fall into groups: foreign ones such as crs:Exposure2012 stay, those the record
// maps are replaced, and a mapped one whose field is empty is removed, as the headline is here.
// The color class goes into its own property and leaves the user's label alone.
TEST_F(XMPWrite, UpdateKeepsForeignPropertiesAndReplacesOwnOnes) {
  IPTCRec rec;
  rec.city = "New";
  IPTCSetColorClassNumber(&rec, 2);
  IPTCSetDateCreated(&rec, [] {
    VTDateTime d;
    d.FromISOString("2020-02-03T04:05:06");
    return d;
  }());
  std::string out;
  ASSERT_TRUE(Update(kForeign, rec, out));
  Tree t(out);
  EXPECT_EQ(t.Simple(kXMPNS_crs, "Exposure2012"), "+0.50");
  EXPECT_EQ(t.Simple(kXMPNS_xmp, "Label"), "Client picks");
  EXPECT_EQ(t.Simple(kXMPNS_skarda, "ColorClass"), "2");
  EXPECT_EQ(t.Simple(kXMPNS_photoshop, "City"), "New");
  EXPECT_FALSE(t.Has(kXMPNS_photoshop, "Headline"));
  // Two missing properties would compare equal as well, so the next check looks for the date
  // itself.
  EXPECT_EQ(t.Simple(kXMPNS_exif, "DateTimeOriginal"), t.Simple(kXMPNS_photoshop, "DateCreated"));
  EXPECT_NE(t.Simple(kXMPNS_exif, "DateTimeOriginal").find("2020-02-03"), std::string::npos);

  // With the label preference on, the user's label gives way to the class's.
  ASSERT_TRUE(Update(kForeign, rec, out, false, 0, true));
  EXPECT_EQ(Tree(out).Simple(kXMPNS_xmp, "Label"), IPTCColorClassName(2));

  // A record without a date leaves exif:DateTimeOriginal as it was; a packet
  // without one gets none.
  IPTCRec noDate;
  // Set to a date without a value on purpose, as the full mode test does too, so that the record
  // has no date to write.
  noDate.dateCreated = VTDateTime();
  ASSERT_TRUE(Update(kForeign, noDate, out));
  EXPECT_EQ(Tree(out).Simple(kXMPNS_exif, "DateTimeOriginal"), "2001-01-01T00:00:00");
  // The base is a packet this program built, which has no exif:DateTimeOriginal. The record does
  // have a date, so the check shows that the update replaces that property but doesn't add it.
  ASSERT_TRUE(Update(Build(IPTCRec(), false), rec, out));
  EXPECT_FALSE(Tree(out).Has(kXMPNS_exif, "DateTimeOriginal"));
}

// Another program's name of a class ("Red") stays while the class stays; a class
// changed or taken away takes it with it, and the preference rewrites it always.
TEST_F(XMPWrite, AnotherProgramsLabelFollowsTheClass) {
  // "Client picks" has 12 characters. The position is looked up in a second string made from the
  // same text, so it holds for the one being changed.
  const std::string packet = std::string(kForeign).replace(std::string(kForeign).find("Client picks"), 12, "Red");
  // The packet names no class besides its label, and "Red" counts as class 2. Writing class 2
  // therefore changes nothing and the label stays; class 5 replaces it with that class's name, and
  // class 0 removes it.
  const struct Case {
    int colorClass;
    bool always;
    std::string label;  // "" for none
  } cases[] = {{2, false, "Red"}, {5, false, IPTCColorClassName(5)}, {0, false, ""}, {2, true, IPTCColorClassName(2)}};
  for (const Case& c : cases) {
    IPTCRec rec;
    rec.city = "New";
    IPTCSetColorClassNumber(&rec, c.colorClass);
    std::string out;
    ASSERT_TRUE(Update(packet, rec, out, false, 0, c.always));
    Tree t(out);
    // A label that is gone is compared as "", which is what the table uses for none.
    EXPECT_EQ(t.Has(kXMPNS_xmp, "Label") ? t.Simple(kXMPNS_xmp, "Label") : "", c.label) << c.colorClass << c.always;
    EXPECT_EQ(t.Simple(kXMPNS_photoshop, "City"), "New");
  }
}

// Each photographer of the By-line is an item of dc:creator, as read.
TEST_F(XMPWrite, EveryCreatorIsAnItem) {
  IPTCRec rec;
  rec.byline = "Ann Lee, Bo Yu";
  const Tree t(Build(rec, false));
  EXPECT_EQ(t.Items(kXMPNS_dc, "creator"), (std::vector<std::string>{"Ann Lee", "Bo Yu"}));
  IPTCRec back;
  // Reads from the tree already parsed, so the writing and the reading are checked on the very
  // same items.
  ASSERT_TRUE(ReadIPTCFromXMPTree(&t.meta, false, false, &back));
  EXPECT_EQ(back.byline, rec.byline);
}

// xmp:Rating is a Real another program may spell "1.0": an update that does not
// change the rating leaves the file's text, one it cannot read too; a changed
// rating (a rejection too) is written.
TEST_F(XMPWrite, UpdateKeepsTheFileRatingUnlessTheEditChangesIt) {
  struct Case {
    const char* file;
    const char* edit;  // nullptr: the rating as read
    const char* expected;
  } cases[] = {
      {"1.0", nullptr, "1.0"}, {"3.0", nullptr, "3.0"}, {"-1", nullptr, "-1"},  {"2.5", nullptr, "2.5"},
      {"high", nullptr, "high"}, {"1.0", "4", "4"},     {"2.5", "3", "3"},     {"3", "-1", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + (c.edit ? c.edit : "as read"));
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
        " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:City='Old'><xmp:Rating>" +
        std::string(c.file) + "</xmp:Rating></rdf:Description></rdf:RDF></x:xmpmeta>";
    IPTCRec rec;
    // The record is filled from the same packet that is updated below, so its rating is what the
    // reader makes of the file's text and counts as unchanged.
    ASSERT_TRUE(LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &rec));
    // Changes another field in each case, so the update has something to write and a kept rating
    // can't be the result of an update that did nothing.
    rec.city = "New";
    // A null edit leaves the rating exactly as it was read.
    if (c.edit) rec.ratingText = c.edit;
    std::string out;
    ASSERT_TRUE(Update(packet, rec, out));
    Tree t(out);
    EXPECT_EQ(t.Simple(kXMPNS_photoshop, "City"), "New");
    EXPECT_EQ(t.Simple(kXMPNS_xmp, "Rating"), c.expected);
  }
}

// Locations as other programs write them: members beyond the six the program reads
// (an identifier, a name, a GPS position), a location with none of the six, a second
// location created; and IPTC Extension fields the program does not read at all.
const char kLocations[] =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'"
    " xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:plus='http://ns.useplus.org/ldf/xmp/1.0/'"
    " xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'>"
    "<photoshop:Headline>Old</photoshop:Headline>"
    "<Iptc4xmpExt:LocationCreated><rdf:Bag>"
    "<rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Watseka</Iptc4xmpExt:City>"
    "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id-created</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId>"
    "<Iptc4xmpExt:LocationName><rdf:Alt><rdf:li xml:lang='x-default'>Moore farm</rdf:li></rdf:Alt>"
    "</Iptc4xmpExt:LocationName><exif:GPSLatitude>40,46.6N</exif:GPSLatitude></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Second</Iptc4xmpExt:City>"
    "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id-second</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId></rdf:li>"
    "</rdf:Bag></Iptc4xmpExt:LocationCreated>"
    "<Iptc4xmpExt:LocationShown><rdf:Bag>"
    "<rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Boston</Iptc4xmpExt:City>"
    "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id-a</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><Iptc4xmpExt:Sublocation>Farm</Iptc4xmpExt:Sublocation>"
    "<Iptc4xmpExt:City>Watseka</Iptc4xmpExt:City>"
    "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id-b</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId>"
    "<Iptc4xmpExt:LocationName><rdf:Alt><rdf:li xml:lang='x-default'>The farm</rdf:li></rdf:Alt>"
    "</Iptc4xmpExt:LocationName><exif:GPSLatitude>40,46.6N</exif:GPSLatitude></rdf:li>"
    "<rdf:li rdf:parseType='Resource'>"
    "<Iptc4xmpExt:LocationId><rdf:Bag><rdf:li>id-c</rdf:li></rdf:Bag></Iptc4xmpExt:LocationId></rdf:li>"
    "</rdf:Bag></Iptc4xmpExt:LocationShown>"
    "<plus:Licensor><rdf:Seq><rdf:li rdf:parseType='Resource'><plus:LicensorName>Big Newspaper Group"
    "</plus:LicensorName></rdf:li></rdf:Seq></plus:Licensor>"
    "<Iptc4xmpExt:DigitalImageGUID>guid-1</Iptc4xmpExt:DigitalImageGUID>"
    "<Iptc4xmpExt:EventId><rdf:Bag><rdf:li>event-1</rdf:li></rdf:Bag></Iptc4xmpExt:EventId>"
    "<Iptc4xmpExt:AltTextAccessibility><rdf:Alt><rdf:li xml:lang='x-default'>A farmer</rdf:li></rdf:Alt>"
    "</Iptc4xmpExt:AltTextAccessibility>"
    "<Iptc4xmpExt:ImageRegion><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:rId>r1</Iptc4xmpExt:rId>"
    "</rdf:li></rdf:Bag></Iptc4xmpExt:ImageRegion>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Each location of the list as "city: first identifier / name / latitude".
std::vector<std::string> LocationsOf(const Tree& t, const char* list) {
  const char* ns = kXMPNS_Iptc4xmpExt;
  const std::string path = XMPComposeQualifiedName(ns, list);
  std::vector<std::string> out;
  for (int i = 1; i <= t.meta.CountArrayItems(ns, path); ++i) {
    // Builds the path step by step, from the array to the item and then to the field. The latitude
    // lies in the exif namespace although the structure around it is an IPTC Extension one.
    const std::string item = XMPComposeArrayItemPath(path, i);
    std::string city, id, name, latitude;
    t.meta.GetSimpleProperty(ns, XMPComposeStructFieldPath(item, ns, "City"), &city);
    t.meta.GetArrayItem(ns, XMPComposeStructFieldPath(item, ns, "LocationId"), 1, &id);
    t.meta.GetDefaultLocalizedText(ns, XMPComposeStructFieldPath(item, ns, "LocationName"), &name);
    t.meta.GetSimpleProperty(ns, XMPComposeStructFieldPath(item, kXMPNS_exif, "GPSLatitude"), &latitude);
    out.push_back(city + ": " + id + " / " + name + " / " + latitude);
  }
  std::sort(out.begin(), out.end());  // both lists are bags
  return out;
}

TEST_F(XMPWrite, UpdateKeepsTheLocationMembersAndExtensionFieldsItDoesNotRead) {
  // Both expected lists are in sorted order, as LocationsOf returns them. "Second" therefore comes
  // before "Watseka", but after "Iroquois" once the created location is edited.
  const std::string created = "Watseka: id-created / Moore farm / 40,46.6N", second = "Second: id-second /  / ";
  // The packet shows three locations, and the one with just an identifier isn't read into the
  // record. That makes index 1 the farm in Watseka. The location that wasn't read has to survive
  // each edit, even when the record's list is emptied.
  struct Case {
    const char* name;
    std::function<void(IPTCRec&)> edit;
    std::vector<std::string> shown, created;
  } cases[] = {
      {"an edit elsewhere", [](IPTCRec& r) { r.headline = "New"; },
       {": id-c /  / ", "Boston: id-a /  / ", "Watseka: id-b / The farm / 40,46.6N"}, {second, created}},
      {"a location edited in place", [](IPTCRec& r) { r.locationsShown[1].city = "Watseka Town"; },
       {": id-c /  / ", "Boston: id-a /  / ", "Watseka Town: id-b / The farm / 40,46.6N"}, {second, created}},
      {"a location taken away", [](IPTCRec& r) { r.locationsShown.erase(r.locationsShown.begin()); },
       {": id-c /  / ", "Watseka: id-b / The farm / 40,46.6N"}, {second, created}},
      {"a location added and one edited",
       [](IPTCRec& r) {
         // The sublocation isn't part of the text LocationsOf makes. What this case checks is that
         // the edited location keeps its identifier, name and latitude while another one is added
         // after it.
         r.locationsShown[1].sublocation = "Field";
         IPTCLocation added;
         added.city = "Chicago";
         // The new location has a city and nothing else, so it must come out as "Chicago:  /  / "
         // and not take over members from a location already in the packet.
         r.locationsShown.push_back(added);
       },
       {": id-c /  / ", "Boston: id-a /  / ", "Chicago:  /  / ", "Watseka: id-b / The farm / 40,46.6N"},
       {second, created}},
      {"every location taken away", [](IPTCRec& r) { r.locationsShown.clear(); }, {": id-c /  / "},
       {second, created}},
      {"the location created edited", [](IPTCRec& r) { r.locationCreated.city = "Iroquois"; },
       {": id-c /  / ", "Boston: id-a /  / ", "Watseka: id-b / The farm / 40,46.6N"},
       {"Iroquois: id-created / Moore farm / 40,46.6N", second}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPTCRec rec;
    // The size leaves out the zero byte that ends the string literal.
    ASSERT_TRUE(LoadXMPMetadata(kLocations, sizeof kLocations - 1, nullptr, false, false, &rec));
    // Has to stop the test on failure, because the edits below use index 1 and the first element
    // without checking.
    ASSERT_EQ(rec.locationsShown.size(), 2u);
    c.edit(rec);
    std::string out;
    ASSERT_TRUE(Update(kLocations, rec, out));
    Tree t(out);
    EXPECT_EQ(LocationsOf(t, "LocationShown"), c.shown);
    EXPECT_EQ(LocationsOf(t, "LocationCreated"), c.created);
    const char* ext = kXMPNS_Iptc4xmpExt;
    std::string v;
    // A licensor is a structure inside an array, so its name is reached through the path of the
    // first item. It belongs to a namespace of its own and has to pass through the update whole.
    const std::string licensor = XMPComposeArrayItemPath(XMPComposeQualifiedName(kXMPNS_plus, "Licensor"), 1);
    EXPECT_TRUE(t.meta.GetSimpleProperty(kXMPNS_plus, XMPComposeStructFieldPath(licensor, kXMPNS_plus, "LicensorName"), &v));
    EXPECT_EQ(v, "Big Newspaper Group");
    EXPECT_EQ(t.Simple(ext, "DigitalImageGUID"), "guid-1");
    EXPECT_EQ(t.Items(ext, "EventId"), std::vector<std::string>{"event-1"});
    EXPECT_EQ(t.Default(ext, "AltTextAccessibility"), "A farmer");
    // The value variable still holds the licensor's name at this point, so the return value is
    // checked along with the text.
    EXPECT_TRUE(t.meta.GetSimpleProperty(
        ext, XMPComposeStructFieldPath(XMPComposeArrayItemPath(XMPComposeQualifiedName(ext, "ImageRegion"), 1), ext, "rId"),
        &v));
    EXPECT_EQ(v, "r1");
  }
}

// A target the packet fits into is met to the byte, here 4096.
TEST_F(XMPWrite, PaddingPolicy) {
  IPTCRec rec;
  rec.caption = "Padded";
  std::string out;
  ASSERT_TRUE(Update(kForeign, rec, out, true, 4096));
  EXPECT_EQ(out.size(), 4096u);
  EXPECT_NE(out.find("<?xpacket end="), std::string::npos);
  // A target below the natural size gets 4096 bytes of padding instead.
  ASSERT_TRUE(Update(kForeign, rec, out, true, 100));
  std::string natural;
  // Without padding the packet has no xpacket wrapper at all. The padded one is therefore larger
  // by the wrapper as well as the blanks, and the lower bound of 4000 leaves room for the exact
  // figure.
  ASSERT_TRUE(Update(kForeign, rec, natural, false));
  EXPECT_GT(out.size(), natural.size() + 4000);
  EXPECT_EQ(natural.find("<?xpacket"), std::string::npos);
}

// The layout is a header of 85 bytes, the text, padding, and an end of 22 bytes. That makes 107
// bytes around the text, so text.size() + 107 is the smallest buffer that will do, and in it the
// trailer follows the text directly.
TEST_F(XMPWrite, FixedSizePacketLayout) {
  IPTCRec rec;
  rec.caption = "Fixed";
  KIVLocalImageInfoRec info;
  std::string text;
  ASSERT_TRUE(BuildIPTCRecordAsXMP(nullptr, &info, &rec, text, false, false));
  const size_t n = text.size() + 107;
  // Filled with 'Z' and one byte longer than the packet, so that writing past the end or touching
  // the buffer on a refusal can be seen.
  std::vector<char> buf(n + 1, 'Z');
  // One byte too few has to be refused before anything is written, which the next line checks over
  // the whole buffer.
  EXPECT_FALSE(BuildPaddedXMPPacket(nullptr, &info, &rec, buf.data(), n - 1));
  EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(n + 1, 'Z'));
  ASSERT_TRUE(BuildPaddedXMPPacket(nullptr, &info, &rec, buf.data(), n));
  const std::string p(buf.data(), n);
  EXPECT_EQ(p.compare(0, 17, "<?xpacket begin='"), 0);
  // The byte order mark takes the three bytes after the 17 of the opening, inside the quotes of
  // the begin attribute.
  EXPECT_EQ(p.substr(17, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(p.compare(85, text.size(), text), 0);
  // The trailer with its line feed takes 20 bytes and starts 22 before the end. The last two bytes
  // are a zero, which lets the packet be read as a C string, and a blank.
  EXPECT_EQ(p.substr(n - 22, 20), "\n<?xpacket end='w'?>");
  EXPECT_EQ(p[n - 2], '\0');
  EXPECT_EQ(p[n - 1], ' ');
  EXPECT_EQ(buf[n], 'Z');

  // With 1000 bytes the text may be up to 893 long, and what it leaves free is padding.
  std::vector<char> big(1000);
  ASSERT_TRUE(BuildPaddedXMPPacket(nullptr, &info, &rec, big.data(), big.size()));
  // Line feeds at every multiple of 100 past the text.
  for (size_t at = 100; at < 1000 - 22; at += 100)
    if (at >= 85 + text.size()) {
      EXPECT_EQ(big[at], '\n') << at;
    }
}

// A record with a value in every field the mapping carries.
IPTCRec FullRecord() {
  IPTCRec r;
  VTDateTime d;
  // The offset differs from UTC, so a reader or writer that drops the zone or converts the time
  // gives another string.
  d.FromISOString("2019-07-08T09:10:11+02:00");
  IPTCSetDateCreated(&r, d);
  r.city = "City";
  r.sublocation = "Subloc";
  r.provinceState = "State";
  r.countryName = "Country";
  r.countryCode = "CC";
  r.objectName = "Title";
  r.category = "Cat";
  r.supplementalCategory1 = "S1";
  r.supplementalCategory2 = "S2";
  r.supplementalCategory3 = "S3";
  r.keywords = "one, two";
  r.editStatus = "Edit";
  r.byline = "Author";
  r.bylineTitle = "Position";
  r.credit = "Credit";
  r.source = "Source";
  r.writerEditor = "Writer";
  // The line feed is there on purpose: it has to survive the round trip, and the tests with other
  // programs allow for the way it is printed.
  r.caption = "Caption\nsecond";
  r.headline = "Headline";
  r.specialInstructions = "Instr";
  r.transmissionReference = "Ref";
  r.urgency = "3";
  r.copyrightNotice = "(c) me";
  r.scene = "011100";
  r.subjectCode = "01001000";
  r.intellectualGenre = "Genre";
  r.usageTerms = "Terms";
  r.contactAddress = "Street 1";
  r.contactCity = "CCity";
  r.contactRegion = "CRegion";
  r.contactPostalCode = "12345";
  r.contactCountry = "CCountry";
  r.contactEmail = "a@b.c";
  r.contactPhone = "555";
  r.contactURL = "http://x.y";
  r.copyrightInfoURL = "http://rights";
  r.personInImage = "Ann, Bob";
  r.locationCreated.city = "LCity";
  r.locationCreated.worldRegion = "Europe";
  // Has two members and leaves the others empty. Locations are compared whole when read back, so
  // the empty ones must come back empty too.
  IPTCLocation shown;
  shown.sublocation = "SSub";
  shown.countryCode = "NO";
  r.locationsShown.push_back(shown);
  r.organisationInImageName = "Org";
  r.organisationInImageCode = "OC";
  r.event = "Event";
  r.additionalModelInfo = "Model info";
  r.modelAge = "25";
  r.minorModelAgeDisclosure = 2;
  r.modelReleaseStatus = 1;
  r.modelReleaseID = "MR1";
  PLUSNameIDPair p;
  p.name = "Creator";
  p.identifier = "CID";
  r.imageCreators.push_back(p);
  // The pair is used again for the owner. Both members are set anew, so nothing of the creator is
  // carried over.
  p.name = "Owner";
  p.identifier = "OID";
  r.copyrightOwners.push_back(p);
  r.propertyReleaseStatus = 2;
  r.propertyReleaseID = "PR1";
  r.imageSupplier.name = "Supplier";
  r.imageSupplier.identifier = "SID";
  r.imageSupplierImageID = "IMG1";
  IPTCImageRegistry reg;
  reg.organisationID = "RegOrg";
  reg.itemID = "RegItem";
  r.imageRegistry.push_back(reg);
  r.maxAvailDimensions.width = "4000";
  r.maxAvailDimensions.height = "3000";
  r.digitalSourceType = 1;
  IPTCArtworkOrObject a;
  a.title = "Artwork";
  a.dateCreated = "1900-01-01";
  a.creator = "Painter";
  a.source = "Museum";
  a.sourceInventoryNumber = "Inv1";
  a.copyrightNotice = "PD";
  r.artworkOrObjects.push_back(a);
  r.personality = "Star";
  r.composition = 1;
  r.routingDestinations = "Dest";
  r.routingExclusions = "Excl";
  r.imageRank = 2;
  // Set to true so that reading them back proves something: a false might just as well be a
  // property that got lost.
  r.callForImage = true;
  r.exclusiveCoverage = true;
  return r;
}

// Compares in two ways. The fields of the table go through their text form in one loop, and the
// dates, structures, lists and codes are compared as members afterwards. A new member of the
// record needs adding to FullRecord and to one of the two.
TEST_F(XMPWrite, EveryFieldReadsBackEqual) {
  const IPTCRec rec = FullRecord();
  const std::string text = Build(rec, false);
  IPTCRec back;
  ASSERT_TRUE(LoadXMPMetadata(text.data(), text.size(), nullptr, false, false, &back));
  for (int i = 0; i < kIPTCFieldCount; ++i) {
    const IPTCFieldID id = IPTCFieldTable[i];
    // Rows 8 to 10 of the table need an item number from 1 to 3, so row 8 gives item 1 and row 10
    // gives item 3. The other rows use 0.
    const uint8_t item = (i >= 8 && i <= 10) ? static_cast<uint8_t>(i - 7) : 0;
    std::string a, b;
    // Rows that yield nothing for the written record are passed over, as there is nothing to
    // compare.
    if (!IPTCGetDataSet(&rec, id, item, true, a)) continue;
    // The result isn't looked at: if the field was lost, the text stays empty and differs from the
    // one written.
    IPTCGetDataSet(&back, id, item, true, b);
    EXPECT_EQ(a, b) << "field 0x" << std::hex << id;
  }
  // Compared as ISO text, so the zone offset counts and not just the moment in time.
  EXPECT_EQ(back.dateCreated.ToISOString(), rec.dateCreated.ToISOString());
  EXPECT_TRUE(back.locationCreated == rec.locationCreated);
  EXPECT_EQ(back.locationsShown, rec.locationsShown);
  EXPECT_EQ(back.imageCreators, rec.imageCreators);
  EXPECT_EQ(back.copyrightOwners, rec.copyrightOwners);
  EXPECT_TRUE(back.imageSupplier == rec.imageSupplier);
  EXPECT_EQ(back.imageRegistry, rec.imageRegistry);
  EXPECT_EQ(back.artworkOrObjects, rec.artworkOrObjects);
  EXPECT_EQ(back.maxAvailDimensions.width, "4000");
  EXPECT_EQ(back.maxAvailDimensions.height, "3000");
  EXPECT_EQ(back.minorModelAgeDisclosure, rec.minorModelAgeDisclosure);
  EXPECT_EQ(back.modelReleaseStatus, rec.modelReleaseStatus);
  EXPECT_EQ(back.propertyReleaseStatus, rec.propertyReleaseStatus);
  EXPECT_EQ(back.digitalSourceType, rec.digitalSourceType);
  EXPECT_EQ(back.composition, rec.composition);
  EXPECT_EQ(back.imageRank, rec.imageRank);
  EXPECT_TRUE(back.callForImage);
  EXPECT_TRUE(back.exclusiveCoverage);
}

TEST_F(XMPWrite, ExiftoolReadsTheSameValues) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string path = sktest::MakeTempDir() + "/full.xmp";
  sktest::WriteFile(path, Build(FullRecord(), false));
  // Checks that the XML is well formed first, so that a broken packet is reported as one and not
  // as a long row of missing tags.
  ASSERT_EQ(sktest::Run({"xmllint", "--noout", path}).exitCode, 0);
  struct Case {
    const char* tag;
    const char* value;
  };
  // Some values look different from the record because of how exiftool prints them: the date has
  // colons, and the line feed in the caption appears as a dot. Marked isn't a member set in
  // FullRecord; the writer derives it from the record.
  const Case cases[] = {
      {"XMP-photoshop:City", "City"},
      {"XMP-photoshop:State", "State"},
      {"XMP-photoshop:Country", "Country"},
      {"XMP-photoshop:Headline", "Headline"},
      {"XMP-photoshop:Credit", "Credit"},
      {"XMP-photoshop:Source", "Source"},
      {"XMP-photoshop:CaptionWriter", "Writer"},
      {"XMP-photoshop:AuthorsPosition", "Position"},
      {"XMP-photoshop:Instructions", "Instr"},
      {"XMP-photoshop:TransmissionReference", "Ref"},
      {"XMP-photoshop:Urgency", "3"},
      {"XMP-photoshop:Category", "Cat"},
      {"XMP-photoshop:SupplementalCategories", "S1, S2, S3"},
      {"XMP-photoshop:DateCreated", "2019:07:08 09:10:11+02:00"},
      {"XMP-dc:Description", "Caption.second"},
      {"XMP-dc:Creator", "Author"},
      {"XMP-dc:Title", "Title"},
      {"XMP-dc:Rights", "(c) me"},
      {"XMP-dc:Subject", "one, two"},
      {"XMP-xmpRights:Marked", "True"},
      {"XMP-xmpRights:WebStatement", "http://rights"},
      {"XMP-xmpRights:UsageTerms", "Terms"},
      {"XMP-iptcCore:CountryCode", "CC"},
      {"XMP-iptcCore:Location", "Subloc"},
      {"XMP-iptcCore:Scene", "011100"},
      {"XMP-iptcCore:IntellectualGenre", "Genre"},
      {"XMP-iptcCore:CreatorCity", "CCity"},
      {"XMP-iptcCore:CreatorWorkEmail", "a@b.c"},
      {"XMP-iptcCore:CreatorWorkTelephone", "555"},
      {"XMP-iptcExt:PersonInImage", "Ann, Bob"},
      {"XMP-iptcExt:LocationCreatedCity", "LCity"},
      {"XMP-iptcExt:LocationShownSublocation", "SSub"},
      {"XMP-iptcExt:OrganisationInImageName", "Org"},
      {"XMP-iptcExt:Event", "Event"},
      {"XMP-iptcExt:AdditionalModelInformation", "Model info"},
      {"XMP-iptcExt:ModelAge", "25"},
      {"XMP-iptcExt:MaxAvailWidth", "4000"},
      {"XMP-iptcExt:ArtworkTitle", "Artwork"},
      {"XMP-iptcExt:ArtworkCreator", "Painter"},
      {"XMP-iptcExt:RegistryOrganisationID", "RegOrg"},
      {"XMP-plus:ImageCreatorName", "Creator"},
      {"XMP-plus:CopyrightOwnerID", "OID"},
      {"XMP-plus:ImageSupplierName", "Supplier"},
      {"XMP-plus:ImageSupplierImageID", "IMG1"},
      {"XMP-plus:ModelReleaseID", "MR1"},
      {"XMP-getty:Personality", "Star"},
      {"XMP-getty:CallForImage", "Yes"},
      {"XMP-getty:RoutingDestinations", "Dest"},
  };
  // One call per tag keeps the output unambiguous when a tag is missing.
  for (const Case& c : cases) {
    // With -s3 exiftool prints bare values without tag names, and -sep joins list items with a
    // comma and a blank, which gives "S1, S2, S3". A missing tag prints nothing and fails as an
    // empty string.
    sktest::RunResult r = sktest::Run({"exiftool", "-s3", "-sep", ", ", std::string("-") + c.tag, path});
    std::string v = r.out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    EXPECT_EQ(v, c.value) << c.tag;
  }
  // Reads the whole file once more in the XML output form, to see that nothing in it makes
  // exiftool fail.
  EXPECT_EQ(sktest::Run({"exiftool", "-X", path}).exitCode, 0);
}

// exiv2 reads the same values from a sidecar and from a fixed-size packet.
TEST_F(XMPWrite, Exiv2ReadsTheSameValues) {
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string dir = sktest::MakeTempDir();
  const IPTCRec rec = FullRecord();
  KIVLocalImageInfoRec info;
  // Larger than the full record needs, so the packet carries padding that the other reader has to
  // skip.
  std::vector<char> packet(16384);
  ASSERT_TRUE(BuildPaddedXMPPacket(nullptr, &info, &rec, packet.data(), packet.size()));
  sktest::WriteFile(dir + "/full.xmp", Build(rec, false));
  // The packet is a C string: its text ends at the zero before the last blank.
  sktest::WriteFile(dir + "/packet.xmp", std::string(packet.data()));
  // Language alternatives are printed with their language in front, which is why the description
  // and the event start with lang="x-default". Unlike exiftool, exiv2 prints the date as it stands
  // in the packet.
  const std::pair<const char*, const char*> expected[] = {
      {"Xmp.photoshop.City", "City"},
      {"Xmp.photoshop.Headline", "Headline"},
      {"Xmp.photoshop.Urgency", "3"},
      {"Xmp.photoshop.SupplementalCategories", "S1, S2, S3"},
      {"Xmp.photoshop.DateCreated", "2019-07-08T09:10:11+02:00"},
      {"Xmp.dc.description", "lang=\"x-default\" Caption\nsecond"},
      {"Xmp.dc.subject", "one, two"},
      {"Xmp.dc.creator", "Author"},
      {"Xmp.xmpRights.Marked", "True"},
      {"Xmp.iptc.CountryCode", "CC"},
      {"Xmp.iptc.Location", "Subloc"},
      {"Xmp.iptcExt.PersonInImage", "Ann, Bob"},
      {"Xmp.iptcExt.Event", "lang=\"x-default\" Event"},
  };
  // Both files come from the same record, so the same expectations hold with and without the
  // packet wrapper.
  for (const char* file : {"full.xmp", "packet.xmp"}) {
    const sktest::RunResult r = sktest::Run({"exiv2", "-PXkv", dir + "/" + file});
    ASSERT_EQ(r.exitCode, 0) << file << ": " << r.err;
    // Collects the listing into a map from key to value, so the order in which exiv2 prints the
    // properties doesn't matter.
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < r.out.size()) {
      size_t end = r.out.find('\n', start);
      // A last line without a line feed is still taken, and setting start to one past the end then
      // finishes the loop.
      if (end == std::string::npos) end = r.out.size();
      const std::string line = r.out.substr(start, end - start);
      start = end + 1;
      const size_t gap = line.find(' ');
      if (gap == std::string::npos) continue;
      // The key ends at the first blank, and the value starts after the run of blanks that aligns
      // the columns. A key with nothing behind it gives npos and isn't stored.
      const size_t value = line.find_first_not_of(' ', gap);
      // A value that runs over lines (a caption with a line feed) continues the last key.
      if (line.compare(0, 4, "Xmp.") != 0 && !values.empty()) continue;
      if (value != std::string::npos) values[line.substr(0, gap)] = line.substr(value);
    }
    for (const auto& [key, value] : expected) {
      std::string want = value;
      // exiv2 prints a multi-line value's first line only in this listing.
      if (const size_t nl = want.find('\n'); nl != std::string::npos) want = want.substr(0, nl);
      // A key that wasn't printed is created here with an empty value, so it fails the comparison
      // with the file and key named.
      EXPECT_EQ(values[key], want) << file << " " << key;
    }
  }
}

// Runs the whole way through the command line tool: a record given as key=value lines is written
// as a packet to the standard output, and that packet is then updated from the same record.
TEST_F(XMPWrite, SktoolAcceptance) {
  const std::string dir = sktest::MakeTempDir();
  sktest::WriteFile(dir + "/rec.txt", "caption=Cap\ncity=Paris\nkeywords=Places|France|Paris\n");
  sktest::RunResult w = sktest::Run({sktest::SktoolPath(), "write-xmp", dir + "/rec.txt"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  sktest::WriteFile(dir + "/o.xmp", w.out);
  EXPECT_EQ(sktest::Run({"xmllint", "--noout", dir + "/o.xmp"}).exitCode, 0);
  Tree t(w.out);
  EXPECT_EQ(t.Default(kXMPNS_dc, "description"), "Cap");
  // The bars in the keyword line are taken as a hierarchy here too, so the path arrives in one
  // piece.
  EXPECT_EQ(t.Items(kXMPNS_lr, "hierarchicalSubject"), (std::vector<std::string>{"Places|France|Paris"}));
  sktest::RunResult u = sktest::Run({sktest::SktoolPath(), "update-xmp", "--pad", "4096", dir + "/o.xmp", dir + "/rec.txt"});
  ASSERT_EQ(u.exitCode, 0) << u.err;
  // The padded size is that of the complete output, so the tool must not add even a line feed
  // after the packet.
  EXPECT_EQ(u.out.size(), 4096u);
  // A record file that isn't there has to show in the exit code, so that a script can tell it from
  // an empty record.
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "write-xmp", dir + "/missing.txt"}).exitCode, 0);
}

}  // namespace
