// Reading XMP packets into IPTC records: a table of packets and the record fields
// each must give, then the rules that need a record prepared beforehand.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPRead.h"
#include "TestSupport.h"

namespace {

// A packet whose one description holds `body`; every namespace the tests use is
// declared on it.
std::string ReadPacket(const std::string& body) {
  // The body goes in as raw markup, so a test can pass whole structures or broken elements. A
  // prefix that is not declared here would make the packet invalid, so a test with a new namespace
  // needs it added to this list.
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about=''"
         " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'"
         " xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
         " xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'"
         " xmlns:lr='http://ns.adobe.com/lightroom/1.0/'"
         " xmlns:exif='http://ns.adobe.com/exif/1.0/'"
         " xmlns:Iptc4xmpCore='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/'"
         " xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'"
         " xmlns:plus='http://ns.useplus.org/ldf/xmp/1.0/'"
         " xmlns:GettyImagesGIFT='http://xmp.gettyimages.com/gift/1.0/'"
         " xmlns:skarda='http://ns.vantrell.com/skarda/1.0/'"
         " xmlns:theqw='http://ns.quenbywire.com/theqw/1.0/'>" +
         body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Bag("dc:subject", {"a"}) gives <dc:subject><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></dc:subject>.
// The items are not escaped, so an "&" or "<" in them would be read as markup.
std::string Bag(const std::string& name, std::initializer_list<const char*> items) {
  std::string s = "<" + name + "><rdf:Bag>";
  for (const char* i : items) s += std::string("<rdf:li>") + i + "</rdf:li>";
  return s + "</rdf:Bag></" + name + ">";
}

// A language alternative with a single item. The language is a parameter because it decides the
// reading: a dc:description under "en" alone does not fill the caption, while one under
// "x-default" does.
std::string Alt(const std::string& name, const std::string& lang, const std::string& text) {
  return "<" + name + "><rdf:Alt><rdf:li xml:lang='" + lang + "'>" + text + "</rdf:li></rdf:Alt></" + name + ">";
}

// The text is not escaped, which lets a test pass character references: "&#13;" reaches the reader
// as a carriage return, where a raw one would already be turned into a line feed by the XML
// parser.
std::string Simple(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

// The defaults read a photo's packet; the tests of pads pass setFlags, and stationery for its
// settings. The record is not cleared first, so what a test stored in it beforehand takes part in
// the result.
bool Read(const std::string& packet, IPTCRec& rec, bool setFlags = false, bool stationery = false) {
  return IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, setFlags, stationery, &rec);
}

struct Row {
  const char* name;
  std::string body;
  // Runs on the record after a successful read. An ASSERT inside it leaves just this function, so
  // the rows after it are still checked.
  std::function<void(const IPTCRec&)> check;
};

TEST(XMPRead, PacketTable) {
  // Asks for the name of class 3 instead of spelling it, so the row holds whatever the class is
  // called.
  const std::string label3 = IPTCColorClassName(3);
  const Row rows[] = {
      {"absent rating reads as 0", Simple("photoshop:City", "Oslo"),
       [](const IPTCRec& r) {
         // Absent and invalid differ: no rating in the packet reads as "0", while the rows below
         // with 6, 2.5 or a word read as "".
         EXPECT_EQ(r.ratingText, "0");
         EXPECT_EQ(r.city, "Oslo");
       }},
      // Damaged packets hold zero bytes where blanks stood; what follows them reads.
      {"zero bytes between the elements",
       Simple("photoshop:City", "Oslo") + "\n  " + std::string(40, '\0') + "\n" + Simple("photoshop:Credit", "Eric"),
       [](const IPTCRec& r) {
         // The 40 zero bytes stand between two elements. City comes before them and Credit after,
         // so both show that the text is not cut at the first zero.
         EXPECT_EQ(r.city, "Oslo");
         EXPECT_EQ(r.credit, "Eric");
       }},
      // The toolkit refuses a packet stating a property twice; the first statement reads.
      {"a property stated twice",
       Simple("photoshop:City", "Oslo") + Simple("photoshop:City", "Bergen") + Simple("photoshop:Credit", "Eric"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.city, "Oslo");
         EXPECT_EQ(r.credit, "Eric");
       }},
      {"EXIF's date form copied into XMP", Simple("exif:DateTimeOriginal", "2012:07:14 16:30:12"),
       [](const IPTCRec& r) {
         // The date uses colons where ISO 8601 has hyphens and a blank instead of the "T". It
         // comes from exif:DateTimeOriginal, as the packet has no photoshop:DateCreated.
         EXPECT_EQ(r.dateCreated.year, 2012);
         EXPECT_EQ(r.dateCreated.month, 7);
         EXPECT_EQ(r.dateCreated.day, 14);
         EXPECT_EQ(r.dateCreated.hour, 16);
         EXPECT_EQ(r.dateCreated.second, 12);
       }},
      {"rating out of range leaves it unset", Simple("xmp:Rating", "6"),
       [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, ""); }},
      {"a fraction is no rating", Simple("xmp:Rating", "2.5"), [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, ""); }},
      {"no number is no rating", Simple("xmp:Rating", "three"),
       [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, ""); }},
      // xmp:Rating is a Real: other programs write "1.0"; -1 is a rejected photo.
      {"a Real rating reads", Simple("xmp:Rating", "1.0"), [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, "1"); }},
      {"a Real five reads", Simple("xmp:Rating", "5.00"), [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, "5"); }},
      {"a rejection reads", Simple("xmp:Rating", "-1"), [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, "-1"); }},
      {"a rejection as a Real reads", Simple("xmp:Rating", "-1.0"),
       [](const IPTCRec& r) { EXPECT_EQ(r.ratingText, "-1"); }},
      {"label over colour class", Simple("xmp:Label", label3) + Simple("skarda:ColorClass", "5"),
       [](const IPTCRec& r) { EXPECT_EQ(r.colorClassText, "3"); }},
      // Another program's labels name colours: the class painted that colour.
      {"another program's colour name", Simple("xmp:Label", "red") + Simple("skarda:ColorClass", "5"),
       [](const IPTCRec& r) { EXPECT_EQ(r.colorClassText, "2"); }},
      {"another program's default label", Simple("xmp:Label", "Approved"),
       [](const IPTCRec& r) { EXPECT_EQ(r.colorClassText, "5"); }},
      // The label is read in the file's words, whether or not it names a class.
      {"a label of the user's own is no class", Simple("xmp:Label", "Verde"),
       [](const IPTCRec& r) {
         // No class is found for "Verde", so the class stays empty, but the text of the label is
         // kept.
         EXPECT_EQ(r.colorClassText, "");
         EXPECT_EQ(r.xmpLabelText, "Verde");
       }},
      {"a label naming a class is read as written", Simple("xmp:Label", "RED"),
       [](const IPTCRec& r) { EXPECT_EQ(r.xmpLabelText, "RED"); }},
      {"no label", Simple("photoshop:City", "Oslo"), [](const IPTCRec& r) { EXPECT_EQ(r.xmpLabelText, ""); }},
      {"licensors in their order, an empty one left out",
       "<plus:Licensor><rdf:Seq><rdf:li rdf:parseType='Resource'>" + Simple("plus:LicensorName", "Mugwum Press") +
           Simple("plus:LicensorID", "http://plus-id.org/mugwum") +
           "</rdf:li><rdf:li rdf:parseType='Resource'></rdf:li><rdf:li rdf:parseType='Resource'>" +
           Simple("plus:LicensorName", "Big Newspaper Group") + "</rdf:li></rdf:Seq></plus:Licensor>",
       [](const IPTCRec& r) {
         // The second of the three items has no fields and is dropped, so index 1 below is the
         // packet's third item.
         ASSERT_EQ(r.licensors.size(), 2u);
         EXPECT_EQ(r.licensors[0].name, "Mugwum Press");
         EXPECT_EQ(r.licensors[0].identifier, "http://plus-id.org/mugwum");
         EXPECT_EQ(r.licensors[1].name, "Big Newspaper Group");
         // The last licensor states no identifier, and that does not keep it out of the list.
         EXPECT_EQ(r.licensors[1].identifier, "");
       }},
      {"colour class and tag of the program", Simple("skarda:ColorClass", "5") + Simple("skarda:Tagged", "True"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.colorClassText, "5");
         // The word "True" is stored as "1", the same form the tag has when it comes from the
         // prefs text.
         EXPECT_EQ(r.tagText, "1");
       }},
      {"old packet: prefs text wins over the program's properties",
       Simple("skarda:SKVersion", "SK4") + Simple("skarda:Prefs", "1:6:2:000042") +
           Simple("skarda:ColorClass", "4") + Simple("skarda:Tagged", "False") + Simple("xmp:Rating", "3"),
       [](const IPTCRec& r) {
         // With SK4, "1:6:2:000042" gives tag 1 and class 6, although the properties say False and
         // 4. The rating is still the 3 of xmp:Rating.
         EXPECT_EQ(r.colorClassText, "6");
         EXPECT_EQ(r.tagText, "1");
         EXPECT_EQ(r.ratingText, "3");
       }},
      {"current packet: program's properties over the prefs text",
       Simple("skarda:SKVersion", "SK5") + Simple("skarda:Prefs", "1:6:2:000042") + Simple("skarda:ColorClass", "4"),
       [](const IPTCRec& r) {
         // With SK5 the property's 4 beats the 6 of the prefs text. The packet has no
         // skarda:Tagged, so the tag is still taken from the prefs: the choice is made field by
         // field.
         EXPECT_EQ(r.colorClassText, "4");
         EXPECT_EQ(r.tagText, "1");
       }},
      {"keyword merge", Bag("dc:subject", {"a", "x|y", "A"}) + Bag("lr:hierarchicalSubject", {"x|y", "b|c"}),
       [](const IPTCRec& r) { EXPECT_EQ(r.keywords, "a, x | y, b | c"); }},
      {"hierarchical keywords alone", Bag("lr:hierarchicalSubject", {"b|c", "|d"}),
       [](const IPTCRec& r) { EXPECT_EQ(r.keywords, "b | c, |d"); }},
      // The toolkit moves photoshop:Keywords into dc:subject while parsing.
      {"photoshop:Keywords fallback", Bag("photoshop:Keywords", {"k1", "k2"}),
       [](const IPTCRec& r) { EXPECT_EQ(r.keywords, "k1, k2"); }},
      {"date with time", Simple("photoshop:DateCreated", "2021-03-04T05:06:07+02:00"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.dateCreated.year, 2021);
         EXPECT_EQ(r.dateCreated.day, 4);
         EXPECT_EQ(r.dateCreated.hour, 5);
         EXPECT_EQ(r.dateCreated.second, 7);
         // The time is kept as written with its zone beside it; the hour is not converted.
         EXPECT_EQ(r.dateCreated.zoneHours, 2);
       }},
      // The record held today's midnight: a packet without a time does not keep it.
      {"a date without a time is the date alone", Simple("photoshop:DateCreated", "2009-06-24"),
       [](const IPTCRec& r) {
         // Callers pass dateOnly on to ToISOString, which then leaves the time out instead of
         // printing midnight.
         EXPECT_TRUE(r.dateCreated.dateOnly);
         EXPECT_EQ(r.dateCreated.ToISOString(r.dateCreated.dateOnly), "2009-06-24");
       }},
      {"TimeCreated with a date-only date",
       Simple("photoshop:DateCreated", "2020-12-31") + Simple("skarda:TimeCreated", "101112-0530"),
       [](const IPTCRec& r) {
         // The day comes from photoshop:DateCreated and the time from skarda:TimeCreated:
         // "101112-0530" splits into 10, 11, 12 and the zone -0530.
         EXPECT_EQ(r.dateCreated.year, 2020);
         EXPECT_EQ(r.dateCreated.month, 12);
         EXPECT_EQ(r.dateCreated.hour, 10);
         EXPECT_EQ(r.dateCreated.minute, 11);
         EXPECT_EQ(r.dateCreated.second, 12);
         EXPECT_TRUE(r.dateCreated.hasZone);
         EXPECT_EQ(r.dateCreated.zoneHours, -5);
         // With whole hours in the zone the sign sits on the hours alone: -0530 is -5 and 30, not
         // -5 and -30.
         EXPECT_EQ(r.dateCreated.zoneMinutes, 30);
         // Once the separate time is joined to it, the date no longer counts as a date alone.
         EXPECT_FALSE(r.dateCreated.dateOnly);
       }},
      // A date alone gives way to the shot's full date and time of the same day; a full
      // date of another day does not replace it.
      {"a date alone takes the same day's full shot date",
       Simple("photoshop:DateCreated", "2019-05-03") + Simple("exif:DateTimeOriginal", "2019-05-03T14:20:11+01:00"),
       [](const IPTCRec& r) {
         // The day is the same in both properties, so the shot's time and zone are taken over as
         // well.
         EXPECT_FALSE(r.dateCreated.dateOnly);
         EXPECT_EQ(r.dateCreated.day, 3);
         EXPECT_EQ(r.dateCreated.hour, 14);
         EXPECT_EQ(r.dateCreated.minute, 20);
         EXPECT_EQ(r.dateCreated.second, 11);
         EXPECT_EQ(r.dateCreated.zoneHours, 1);
       }},
      {"a date alone keeps its day beside another day's shot date",
       Simple("photoshop:DateCreated", "2019-05-03") + Simple("exif:DateTimeOriginal", "2019-05-04T14:20:11"),
       [](const IPTCRec& r) {
         EXPECT_TRUE(r.dateCreated.dateOnly);
         EXPECT_EQ(r.dateCreated.ToISOString(r.dateCreated.dateOnly), "2019-05-03");
       }},
      // Minutes west of the meridian with no whole hour keep their sign.
      {"TimeCreated of zone -0040",
       Simple("photoshop:DateCreated", "2020-12-31") + Simple("skarda:TimeCreated", "004031-0040"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.dateCreated.minute, 40);
         EXPECT_TRUE(r.dateCreated.hasZone);
         EXPECT_EQ(r.dateCreated.zoneHours, 0);
         // The hours are 0 and cannot carry a sign, so here the minutes do: -0040 is 0 and -40.
         EXPECT_EQ(r.dateCreated.zoneMinutes, -40);
       }},
      {"TimeCreated ignored when the date has a time",
       Simple("xmp:CreateDate", "2020-12-31T01:02:03") + Simple("skarda:TimeCreated", "101112+0000"),
       [](const IPTCRec& r) { EXPECT_EQ(r.dateCreated.hour, 1); }},
      {"supplemental category placeholders",
       "<photoshop:SupplementalCategories><rdf:Bag><rdf:li> </rdf:li><rdf:li>two</rdf:li><rdf:li> </rdf:li>"
       "<rdf:li>four</rdf:li></rdf:Bag></photoshop:SupplementalCategories>",
       [](const IPTCRec& r) {
         // A blank item holds its place in the list, so "two" lands in the second field and not in
         // the first. The fourth item reaches none of the three fields.
         EXPECT_EQ(r.supplementalCategory1, "");
         EXPECT_EQ(r.supplementalCategory2, "two");
         EXPECT_EQ(r.supplementalCategory3, "");
       }},
      {"truncated UTF-8", Alt("dc:description", "x-default", "caf\xC3"),
       [](const IPTCRec& r) { EXPECT_EQ(r.caption, "caf?"); }},
      {"caption fallback when dc:description has no x-default item",
       Alt("dc:description", "en", "english") + Simple("photoshop:Caption", "from photoshop"),
       [](const IPTCRec& r) { EXPECT_EQ(r.caption, "from photoshop"); }},
      {"line endings", Simple("photoshop:Headline", "a&#13;&#10;b&#13;c"),
       [](const IPTCRec& r) { EXPECT_EQ(r.headline, "a\nb\nc"); }},
      {"two-digit urgency", Simple("photoshop:Urgency", "12"),
       [](const IPTCRec& r) { EXPECT_EQ(r.urgency, "0"); }},
      {"urgency 9 is kept", Simple("photoshop:Urgency", "9"), [](const IPTCRec& r) { EXPECT_EQ(r.urgency, "9"); }},
      {"empty urgency stays empty", Simple("photoshop:Urgency", ""),
       [](const IPTCRec& r) { EXPECT_EQ(r.urgency, ""); }},
      {"fallback sources",
       "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>" +
           Alt("dc:title", "x-default", "Title") + Alt("dc:rights", "x-default", "(c) me") +
           Simple("photoshop:WebStatement", "http://w") + Simple("skarda:CountryCode", "NOR") +
           Simple("Iptc4xmpCore:Location", "Pier"),
       [](const IPTCRec& r) {
         // Every creator of the list, not the first alone.
         EXPECT_EQ(r.byline, "Ann, Bob");
         EXPECT_EQ(r.objectName, "Title");
         EXPECT_EQ(r.copyrightNotice, "(c) me");
         // The packet gives the URL under photoshop:WebStatement and the country code under
         // skarda:CountryCode. The code gives way to one the record already holds, as
         // FallbacksOnlyFillEmptyFields shows.
         EXPECT_EQ(r.copyrightInfoURL, "http://w");
         EXPECT_EQ(r.countryCode, "NOR");
         EXPECT_EQ(r.sublocation, "Pier");
       }},
      {"XMP-only structures",
       "<Iptc4xmpCore:CreatorContactInfo rdf:parseType='Resource'><Iptc4xmpCore:CiAdrCity>Bergen"
       "</Iptc4xmpCore:CiAdrCity><Iptc4xmpCore:CiEmailWork>a@b</Iptc4xmpCore:CiEmailWork>"
       "</Iptc4xmpCore:CreatorContactInfo>"
       "<Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Rome"
       "</Iptc4xmpExt:City><Iptc4xmpExt:WorldRegion>Europe</Iptc4xmpExt:WorldRegion></rdf:li></rdf:Bag>"
       "</Iptc4xmpExt:LocationCreated>"
       "<Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Paris"
       "</Iptc4xmpExt:City></rdf:li><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City></Iptc4xmpExt:City>"
       "</rdf:li></rdf:Bag></Iptc4xmpExt:LocationShown>"
       "<plus:ImageCreator><rdf:Seq><rdf:li rdf:parseType='Resource'><plus:ImageCreatorName>Ann"
       "</plus:ImageCreatorName><plus:ImageCreatorID>A1</plus:ImageCreatorID></rdf:li></rdf:Seq>"
       "</plus:ImageCreator>"
       "<plus:ImageSupplier><rdf:Seq><rdf:li rdf:parseType='Resource'><plus:ImageSupplierName>Sup"
       "</plus:ImageSupplierName></rdf:li></rdf:Seq></plus:ImageSupplier>"
       "<Iptc4xmpExt:RegistryId><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:RegOrgId>org"
       "</Iptc4xmpExt:RegOrgId><Iptc4xmpExt:RegItemId>item</Iptc4xmpExt:RegItemId></rdf:li></rdf:Bag>"
       "</Iptc4xmpExt:RegistryId>"
       "<Iptc4xmpExt:ArtworkOrObject><rdf:Bag><rdf:li rdf:parseType='Resource'>" +
           Alt("Iptc4xmpExt:AOTitle", "x-default", "Mona") +
           "<Iptc4xmpExt:AOCreator><rdf:Seq><rdf:li>Leo</rdf:li><rdf:li>leo</rdf:li><rdf:li>Sal</rdf:li>"
           "</rdf:Seq></Iptc4xmpExt:AOCreator><Iptc4xmpExt:AODateCreated>1503</Iptc4xmpExt:AODateCreated>"
           "</rdf:li></rdf:Bag></Iptc4xmpExt:ArtworkOrObject>" +
           Simple("Iptc4xmpExt:MaxAvailWidth", "4000") + Bag("Iptc4xmpCore:Scene", {"010100", "010100 "}) +
           Alt("Iptc4xmpExt:Event", "x-default", "Games"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.contactCity, "Bergen");
         EXPECT_EQ(r.contactEmail, "a@b");
         EXPECT_EQ(r.locationCreated.city, "Rome");
         EXPECT_EQ(r.locationCreated.worldRegion, "Europe");
         // The second location has nothing but an empty City, so it is left out of the list.
         ASSERT_EQ(r.locationsShown.size(), 1u);
         EXPECT_EQ(r.locationsShown[0].city, "Paris");
         ASSERT_EQ(r.imageCreators.size(), 1u);
         EXPECT_EQ(r.imageCreators[0].name, "Ann");
         EXPECT_EQ(r.imageCreators[0].identifier, "A1");
         EXPECT_EQ(r.imageSupplier.name, "Sup");
         ASSERT_EQ(r.imageRegistry.size(), 1u);
         EXPECT_EQ(r.imageRegistry[0].itemID, "item");
         ASSERT_EQ(r.artworkOrObjects.size(), 1u);
         EXPECT_EQ(r.artworkOrObjects[0].title, "Mona");
         // Names are compared without regard to case and the first spelling stays: "Leo", "leo",
         // "Sal" become "Leo, Sal".
         EXPECT_EQ(r.artworkOrObjects[0].creator, "Leo, Sal");
         EXPECT_EQ(r.artworkOrObjects[0].dateCreated, "1503");
         EXPECT_EQ(r.maxAvailDimensions.width, "4000");
         // The second code differs from the first by a blank at its end. It counts as the same
         // code, so the field holds it once.
         EXPECT_EQ(r.scene, "010100");
         EXPECT_EQ(r.event, "Games");
       }},
      {"event as a simple property", Simple("Iptc4xmpExt:Event", "Fair"),
       [](const IPTCRec& r) { EXPECT_EQ(r.event, "Fair"); }},
      {"enumerations",
       Simple("plus:ModelReleaseStatus", "http://ns.useplus.org/ldf/vocab/MR-LMR") +
           Simple("plus:PropertyReleaseStatus", "not a term") +
           Simple("GettyImagesGIFT:Composition", "Posed, Half Length") +
           Simple("GettyImagesGIFT:ImageRank", "2") + Simple("GettyImagesGIFT:CallForImage", "Yes") +
           Simple("GettyImagesGIFT:ExclusiveCoverage", "yes"),
       [](const IPTCRec& r) {
         EXPECT_EQ(r.modelReleaseStatus, 4u);
         // A text that is no known term reads as 0 and does not make the packet fail.
         EXPECT_EQ(r.propertyReleaseStatus, 0u);
         EXPECT_EQ(r.composition, 10u);
         EXPECT_EQ(r.imageRank, 2u);
         EXPECT_TRUE(r.callForImage);
         // The case of the word counts: "Yes" sets callForImage, while "yes" leaves
         // exclusiveCoverage false.
         EXPECT_FALSE(r.exclusiveCoverage);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new record for each row, since the reader keeps some values that are already there and one
    // row could then satisfy the checks of the next.
    IPTCRec rec;
    // A packet that fails to read ends the whole table, and the rows after it do not run. The
    // trace above names the row.
    ASSERT_TRUE(Read(ReadPacket(row.body), rec));
    row.check(rec);
  }
}

// A failed read must not change the record. The second packet tests this best: its City element
// has the text "x" before the wrong end tag, so a reader that stored values while still parsing
// would replace "kept".
TEST(XMPRead, MalformedPacketsFailAndKeepWhatWasThere) {
  IPTCRec rec;
  rec.city = "kept";
  for (const std::string& bad : {std::string("<x:xmpmeta"), ReadPacket("<photoshop:City>x</photoshop:Ci>"),
                                std::string("\x01\x02<garbage", 10)}) {
    EXPECT_FALSE(Read(bad, rec));
    EXPECT_EQ(rec.city, "kept");
  }
  // No bytes at all is a failure, unlike the text below that is empty after its zero byte.
  EXPECT_FALSE(IPTC_XMP_Utils::LoadXMPMetadata(nullptr, 0, nullptr, false, false, &rec));
  // Text ends at its first zero byte: what is left is an empty, valid packet.
  EXPECT_TRUE(Read(std::string("\0<x:xmpmeta", 11), rec));
  std::string p = ReadPacket("");
  // The packet is valid here. The read fails because there is neither an info nor a record to
  // fill.
  EXPECT_FALSE(IPTC_XMP_Utils::LoadXMPMetadata(p.data(), p.size(), nullptr, false, false, nullptr));
}

// Needs a record filled beforehand: in the table the same property fills an empty countryCode with
// "NOR".
TEST(XMPRead, FallbacksOnlyFillEmptyFields) {
  IPTCRec rec;
  rec.countryCode = "SWE";
  // A field the record already holds counts as filled for the fallback.
  ASSERT_TRUE(Read(ReadPacket(Simple("skarda:CountryCode", "NOR")), rec));
  EXPECT_EQ(rec.countryCode, "SWE");
}

// In the table the blank item leaves an empty field empty; here it leaves "one" in place. The
// third field keeps "three" because the list ends before it, so a short list does not clear the
// rest.
TEST(XMPRead, PlaceholderLeavesCategoryUntouched) {
  IPTCRec rec;
  rec.supplementalCategory1 = "one";
  rec.supplementalCategory3 = "three";
  ASSERT_TRUE(Read(ReadPacket("<photoshop:SupplementalCategories><rdf:Bag><rdf:li> </rdf:li><rdf:li>two</rdf:li>"
                          "</rdf:Bag></photoshop:SupplementalCategories>"),
                   rec));
  EXPECT_EQ(rec.supplementalCategory1, "one");
  EXPECT_EQ(rec.supplementalCategory2, "two");
  EXPECT_EQ(rec.supplementalCategory3, "three");
}

// The packet says nothing about image creators, yet the old entry goes. This differs from the text
// fields in the tests above, which keep their value when the packet has nothing for them.
TEST(XMPRead, StructureListsAreReplaced) {
  IPTCRec rec;
  PLUSNameIDPair p;
  p.name = "old";
  rec.imageCreators.push_back(p);
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:City", "x")), rec));
  EXPECT_TRUE(rec.imageCreators.empty());
}

// setFlags reads a pad: what the packet states is marked as a field to apply, and values stay as
// written. Urgency "12" is kept, where a plain read makes it "0", and an absent rating stays ""
// instead of becoming "0".
TEST(XMPRead, SetFlagsMarksFoundFieldsAndSkipsMarkRules) {
  IPTCRec rec;
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:Urgency", "12") + Simple("photoshop:City", "") +
                          Simple("Iptc4xmpExt:MaxAvailHeight", "10") + Bag("dc:subject", {"a"}) +
                          "<photoshop:SupplementalCategories><rdf:Bag><rdf:li> </rdf:li><rdf:li>two</rdf:li>"
                          "</rdf:Bag></photoshop:SupplementalCategories>" +
                          Simple("photoshop:DateCreated", "2001-02-03") + Simple("skarda:TimeCreated", "101112+0100")),
                   rec, true));
  EXPECT_EQ(rec.urgency, "12");
  EXPECT_EQ(rec.ratingText, "");
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCUrgency, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCCity, 0));  // present, even empty
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, 0x8022, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCKeywords, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCDateCreated, 0));
  // The last argument is the item's number in the list, counted from 1. The blank first item marks
  // nothing, while "two" marks item 2.
  EXPECT_FALSE(IPTCGetFieldFlag(&rec, kIPTCSupplementalCategory, 1));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCSupplementalCategory, 2));
  // The packet has no caption, so its flag stays off.
  EXPECT_FALSE(IPTCGetFieldFlag(&rec, kIPTCCaption, 0));
  EXPECT_EQ(rec.dateCreated.hour, 0);  // the separate time is not read for pads
}

TEST(XMPRead, StationerySettings) {
  IPTCRec rec;
  // Set beforehand to show what a list in the packet does: FieldsToApply is there and replaces the
  // old flags, so this one must be off afterwards. The merge flag set next has no list in the
  // packet and must stay on.
  rec.applyFlags[5] = true;
  rec.mergeFlags[7] = true;
  // In the list, "0x278" is the caption and "0x2214" the second supplemental category: the digit
  // in front of 214 is the item's number. "0x00" and "junk" name no field and are passed over
  // without failing the read.
  const std::string pad =
      Simple("skarda:ColorClassEval", "{cc}") + Simple("skarda:ColorClassApply", "True") +
      Simple("skarda:RatingApply", "False") + Bag("skarda:FieldsToApply", {"0x00", "0x278", "0x2214", "0x8010", "junk"}) +
      Simple("skarda:CaptionMergeStyle", "3") + Simple("skarda:ApplyQWCustom", "1") +
      Simple("skarda:ApplyDateType", "4");
  ASSERT_TRUE(Read(ReadPacket(pad), rec, true, true));
  // The variable is stored as text. It is not checked against the class numbers and not replaced
  // while reading.
  EXPECT_EQ(rec.colorClassText, "{cc}");
  EXPECT_TRUE(rec.applyColorClass);
  EXPECT_FALSE(rec.applyRating);
  EXPECT_FALSE(rec.applyFlags[5]);
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCCaption, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCSupplementalCategory, 2));
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, 0x8010, 0));
  EXPECT_TRUE(rec.mergeFlags[7]);  // no merge list in the packet
  EXPECT_EQ(rec.captionMergeStyle, 3u);
  // Switches are read in both forms: "1" here and "True" for the colour class above.
  EXPECT_TRUE(rec.applyQwCustom);
  EXPECT_EQ(rec.applyDateType, 4);

  // A list holding nothing but "0x00" still counts as a list. It names no field, so it switches
  // off all the flags set before, which a packet without a list would not do.
  IPTCRec only;
  for (bool& f : only.applyFlags) f = true;
  ASSERT_TRUE(Read(ReadPacket(Bag("skarda:FieldsToApply", {"0x00"})), only, true, true));
  for (bool f : only.applyFlags) EXPECT_FALSE(f);
}

TEST(XMPRead, TodaysDateForPads) {
  XMPMappingSettings s;
  s.alwaysUseTodaysDate = true;
  // The settings are not part of the record or of the call, so they hold for later reads too,
  // until the defaults are put back at the end.
  XMPSetMappingSettings(s);
  IPTCRec rec;
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:DateCreated", "1999-01-01")), rec, true, true));
  VTDateTime today;
  today.SetToToday();
  // The packet's 1999-01-01 gives way to the current day. The year and day are compared, not the
  // time.
  EXPECT_EQ(rec.dateCreated.year, today.year);
  EXPECT_EQ(rec.dateCreated.day, today.day);
  // The packet has no skarda:ApplyDateType; the value 1 comes with the setting.
  EXPECT_EQ(rec.applyDateType, 1);
  XMPSetMappingSettings(XMPMappingSettings());
}

TEST(XMPRead, UrgencyBecomesColourClassWhenSynchronised) {
  // A switch outside the record, like the mapping settings. It is turned off again at the end
  // because other tests expect an urgency to leave the colour class alone.
  IPTCSetSynchColorClassAndUrgency(true);
  IPTCRec rec;
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:Urgency", "4")), rec));
  EXPECT_EQ(rec.colorClassText, "4");
  IPTCRec nine;
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:Urgency", "9")), nine));
  // 9 is a valid urgency but gives no colour class, so it is kept as the urgency and the class
  // stays empty.
  EXPECT_EQ(nine.urgency, "9");
  EXPECT_EQ(nine.colorClassText, "");
  IPTCRec labelled;
  ASSERT_TRUE(Read(ReadPacket(Simple("photoshop:Urgency", "4") + Simple("xmp:Label", IPTCColorClassName(2))), labelled));
  // A label that names a class goes before the urgency: class 2 from the label, not 4.
  EXPECT_EQ(labelled.colorClassText, "2");
  IPTCSetSynchColorClassAndUrgency(false);
}

TEST(XMPRead, FlagAccessorsAndFlagListItems) {
  IPTCRec rec;
  // The setters return the place of the flag they changed. Place 10 is the third supplemental
  // category, the same place ParseFlagListItem gives for "0x3214" below.
  EXPECT_EQ(IPTCSetFieldFlag(&rec, 1, kIPTCSupplementalCategory, 3), 10);
  EXPECT_TRUE(IPTCGetFieldFlag(&rec, kIPTCSupplementalCategory, 3));
  EXPECT_EQ(IPTCSetMergeFlag(&rec, 1, 0x801D, 0), 53);
  // An unknown field gives -1 and must not touch the array; the next line looks at place 0 for
  // that.
  EXPECT_EQ(IPTCSetFieldFlag(&rec, 1, 0x0299, 0), -1);  // not a field of the list
  EXPECT_FALSE(rec.applyFlags[0]);
  EXPECT_EQ(IPTC_XMP_Utils::FormatFlagListItem(kIPTCCaption, 0), "0x278");
  // The item's number goes in front of the field's hexadecimal digits: item 1 of 0x214 is 0x1214.
  // Item 0 adds nothing, as the caption's 0x278 shows.
  EXPECT_EQ(IPTC_XMP_Utils::FormatFlagListItem(kIPTCSupplementalCategory, 1), "0x1214");
  EXPECT_EQ(IPTC_XMP_Utils::ParseFlagListItem("0x3214"), 10);
  EXPECT_EQ(IPTC_XMP_Utils::ParseFlagListItem("0x8010"), 41);
  EXPECT_EQ(IPTC_XMP_Utils::ParseFlagListItem("0x00"), -1);
  // A number too large to be a field is refused, not cut down to one that might match.
  EXPECT_EQ(IPTC_XMP_Utils::ParseFlagListItem("0xffffffffff"), -1);
  // The empty level between the two bars is dropped, so "a|b||c" has three levels and not four.
  EXPECT_EQ(IPTC_XMP_Utils::SpaceHierarchySeparators("a|b||c"), "a | b | c");
  // A bar at the start has no level before it and gets no blanks, which is why the table expects
  // "|d" unchanged among the keywords.
  EXPECT_EQ(IPTC_XMP_Utils::SpaceHierarchySeparators("|a"), "|a");
  // The way back: blanks around the bars and at both ends go, so a spaced keyword can be compared
  // with the form stored in the packet.
  EXPECT_EQ(IPTC_XMP_Utils::CompactHierarchySeparators(" a | b "), "a|b");
}

TEST(XMPRead, SidecarFromCameraFiles) {
  const std::string path = sktest::TestDataPath("jpeg/sidecar/IMG_5910.xmp");
  // The sidecar belongs to the separate test data, and without it the test is skipped, not failed.
  // With it, the test asks just that the packet can be read and checks no field.
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string bytes = sktest::ReadFile(path);
  IPTCRec rec;
  EXPECT_TRUE(Read(bytes, rec));
}

}  // namespace
