// The Preferences window's presets as documents: the built-in colour classes and
// IPTC/XMP settings, their XML texts (read back by xmllint) and the round trips of
// what a user saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "Settings/PreferencePresets.h"
#include "tests/support/TestSupport.h"

namespace {

// Evaluates a path with an outside parser, so the preset texts are not judged by the same code
// that reads them in the program. The string() function gives the text of the first match, with
// entities resolved, and an empty string when nothing matches. A check against "" therefore also
// passes for an absent element.
std::string XPath(const std::string& file, const std::string& path) {
  sktest::RunResult r = sktest::Run({"xmllint", "--xpath", "string(" + path + ")", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // xmllint ends its output with a newline that is not part of the value, so exactly one is taken
  // off.
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

// Whitespace between elements forms text nodes of its own, so only element nodes are counted. The
// document must already have a root, because it is followed without a check.
std::vector<std::string> ChildNames(XMLDocument& document) {
  std::vector<std::string> names;
  for (xmlNodePtr child = document.GetRootElement()->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(child->name));
  return names;
}

TEST(PreferencePresetsTest, BuiltInColorClasses) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  // Comparing vectors fixes the order of the names as well as the names themselves.
  EXPECT_EQ(BuiltInColorClassPresetNames(),
            (std::vector<std::string>{"Adobe Bridge", "Adobe Lightroom", "Apple Aperture", "Skarda 5 default"}));
  struct Row {
    const char* preset;
    // Counted from 1 as in the element names, so class 8 is ColorClass8Label in the text but index
    // 7 in the arrays of the values struct.
    int n;
    const char* label;
    // The texts hold the colour as an unsigned decimal number. 0xFF0000FF must appear as
    // 4278190335; printed as a signed number it would be -16776961 and fail the comparison.
    uint32_t color;
  };
  const Row rows[] = {
      {"Adobe Bridge", 1, "Select", 4280418346u},      {"Adobe Bridge", 5, "To Do", 4148101370u},
      {"Adobe Bridge", 8, "", 1684275300u},            {"Adobe Lightroom", 4, "Blue", 525205749u},
      {"Adobe Lightroom", 6, "", 16711935u},           {"Apple Aperture", 2, "Orange", 4253548600u},
      {"Apple Aperture", 7, "Grey", 3301507300u},      {"Apple Aperture", 8, "Trash", 4092788979u},
      {"Skarda 5 default", 1, "Winner", 4278190335u},  {"Skarda 5 default", 4, "Superior alt", 4294901760u},
      {"Skarda 5 default", 7, "Extras", 255u},
  };
  const std::string folder = sktest::MakeTempDir("presets");
  for (const Row& row : rows) {
    // The text the menu loads says the same as the table, read by an outside tool.
    const std::string file = folder + "/" + std::to_string(row.n) + row.preset + ".xml";
    const std::string text = BuiltInColorClassPresetText(row.preset);
    // rfind with start position 0 can only match at the very beginning, so this is a prefix check
    // on the XML declaration and the root element.
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PrefsColorClassSettings>\n", 0), 0u) << text;
    sktest::WriteFile(file, text);
    const std::string n = std::to_string(row.n);
    EXPECT_EQ(XPath(file, "/PrefsColorClassSettings/ColorClass" + n + "Label"), row.label) << row.preset << n;
    EXPECT_EQ(XPath(file, "/PrefsColorClassSettings/ColorClass" + n + "Color"), std::to_string(row.color))
        << row.preset << n;
    XMLDocument document;
    ASSERT_TRUE(document.LoadFromString(text));
    ColorClassPresetValues values;
    // The same text now goes through the program's own reader, which has to agree with the table
    // and so with xmllint.
    ASSERT_TRUE(ReadColorClassPreset(document, values));
    EXPECT_EQ(values.colors[row.n - 1], row.color);
    EXPECT_EQ(values.labels[row.n - 1], row.label);
  }
  // An unknown preset name yields an empty text rather than one of the built-in ones.
  EXPECT_EQ(BuiltInColorClassPresetText("Picasa"), "");
}

TEST(PreferencePresetsTest, BuiltInIPTCXMPSettings) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  EXPECT_EQ(BuiltInIPTCXMPPresetNames(),
            (std::vector<std::string>{"Adobe products", "Apple Aperture", "Nikon Capture NX/NX2"}));
  // One element and its expected text in each of the three presets. The rows stand in document
  // order, since the element names are compared with them by index further down.
  struct Row {
    const char* element;
    const char* adobe;
    const char* aperture;
    const char* nikon;
  };
  const Row rows[] = {
      {"DefaultIPTCReadEncoding", "MACROMAN", "MACROMAN", "MACROMAN"},
      {"DefaultIPTCWriteEncoding", "MACROMAN", "MACROMAN", "MACROMAN"},
      {"ReadStandardIPTCBeforeXMP", "0", "0", "0"},
      {"TIFFRAWReadOrder0", "3", "3", "2"},
      {"TIFFRAWReadOrder1", "2", "2", "1"},
      {"TIFFRAWReadOrder2", "1", "1", "3"},
      {"WriteStandardIPTC", "1", "1", "1"},
      {"WriteStandardXMP", "1", "1", "1"},
      {"AllowRAWModification", "0", "0", "1"},
      {"RAWEmbedIPTC", "0", "0", "1"},
      {"RAWEmbedXMP", "0", "0", "1"},
      {"RAWDontUpdateEmbedded", "0", "0", "0"},
      {"RAWAddXMPSidecar", "1", "1", "0"},
      {"RAWUpdateXMPSidecar", "0", "0", "0"},
      {"IPTCLineEndings", "0", "0", "0"},
      {"SpellCheckIPTCCaption", "1", "1", "1"},
      {"ReadFirstIPTCIfMultiple", "0", "0", "0"},
      {"AlwaysUseTodaysDateInIPTCStationeryPad", "0", "0", "0"},
      {"AddStructuredKeywordsToXMPHierarchicalFieldOnly", "0", "0", "0"},
      {"RawPlusJpegMetadataHandling", "0", "0", "0"},
      {"RepeatingIPTCFieldSeparator", "44", "44", "44"},
      {"IPTCDateAndTimeFormat", "0", "0", "0"},
  };
  const std::string folder = sktest::MakeTempDir("iptcpresets");
  for (const char* preset : {"Adobe products", "Apple Aperture", "Nikon Capture NX/NX2"}) {
    // Five characters keep the three names apart (Adobe, Apple, Nikon) and leave out the slash in
    // "NX/NX2", which would be taken as a folder in the path.
    const std::string file = folder + "/" + std::string(preset).substr(0, 5) + ".xml";
    const std::string text = BuiltInIPTCXMPPresetText(preset);
    sktest::WriteFile(file, text);
    // With --noout xmllint prints no document and only its exit code tells whether the text
    // parses.
    EXPECT_EQ(sktest::Run({"xmllint", "--noout", file}).exitCode, 0) << preset;
    const std::string name = preset;
    for (const Row& row : rows) {
      // The last column is the fallback, so a fourth preset in the loop would be compared with the
      // Nikon values until it gets a branch of its own.
      const char* want = name == "Adobe products" ? row.adobe : name == "Apple Aperture" ? row.aperture : row.nikon;
      EXPECT_EQ(XPath(file, std::string("/PrefsIPTCXMPSettings/") + row.element), want) << preset << " " << row.element;
    }
    XMLDocument document;
    ASSERT_TRUE(document.LoadFromString(text));
    std::vector<std::string> names = ChildNames(document);
    if (name == "Apple Aperture") {
      // Three elements of the old Mac resource, read by nobody, at their places.
      ASSERT_EQ(names.size(), 25u);
      EXPECT_EQ(names[2], "ReadMacIPTCNAAResource");
      EXPECT_EQ(names[3], "ReadMacIPTCNAAResourceFirst");
      EXPECT_EQ(names[8], "WriteMacIPTCNAAResource");
      // WriteStandardIPTC is at index 6 in the rows; with three extra elements in front of it, it
      // moves to index 9.
      EXPECT_EQ(names[9], "WriteStandardIPTC");
    } else {
      ASSERT_EQ(names.size(), 22u);
      for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], rows[i].element);
    }
  }
  // Applied, the Adobe and Aperture texts give the same settings.
  IPTCXMPSettings adobe, aperture;
  XMLDocument a, b;
  ASSERT_TRUE(a.LoadFromString(BuiltInIPTCXMPPresetText("Adobe products")));
  ASSERT_TRUE(b.LoadFromString(BuiltInIPTCXMPPresetText("Apple Aperture")));
  ASSERT_TRUE(ReadIPTCXMPPreset(a, adobe));
  ASSERT_TRUE(ReadIPTCXMPPreset(b, aperture));
  XMLDocument wa, wb;
  // Writing both structs out and comparing the texts covers each field the writer emits, with no
  // need for a comparison operator. It also shows that the three extra elements leave no trace in
  // the settings.
  WriteIPTCXMPPreset(wa, adobe);
  WriteIPTCXMPPreset(wb, aperture);
  std::string ta, tb;
  wa.SaveToString(ta);
  wb.SaveToString(tb);
  EXPECT_EQ(ta, tb);
}

TEST(PreferencePresetsTest, SavedPresetsRoundTripAndForeignDocumentsChangeNothing) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  ColorClassPresetValues colours;
  for (int i = 0; i < 8; ++i) {
    colours.colors[i] = 0xFF00FF00u + static_cast<uint32_t>(i);  // above 2^31
    // The angle brackets and the ampersand have to be escaped in XML, so a writer that pastes
    // labels in unchanged would produce a broken file.
    colours.labels[i] = "class <" + std::to_string(i) + "> & \"more\"";
  }
  const std::string file = sktest::MakeTempDir("saved") + "/studio.snap";
  {
    // The document lives only in this block, so what is read back below can come from nothing but
    // the file.
    XMLDocument document;
    WriteColorClassPreset(document, colours);
    ASSERT_TRUE(document.SaveToFile(file));
  }
  // Index 0 is written as class 1, and 0xFF00FF00 is 4278255360 in decimal.
  EXPECT_EQ(XPath(file, "/PrefsColorClassSettings/ColorClass1Color"), "4278255360");
  // Class 8 holds the label made for i = 7, and xmllint returns it with the entities turned back
  // into plain characters.
  EXPECT_EQ(XPath(file, "/PrefsColorClassSettings/ColorClass8Label"), "class <7> & \"more\"");
  XMLDocument saved;
  ASSERT_TRUE(saved.LoadFromFile(file));
  ColorClassPresetValues back;
  ASSERT_TRUE(ReadColorClassPreset(saved, back));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(back.colors[i], colours.colors[i]);
    EXPECT_EQ(back.labels[i], colours.labels[i]);
  }

  IPTCXMPSettings settings;
  settings.readEncoding = "ISO-8859-1";
  settings.writeEncoding = "UTF-8";
  // The three read orders differ from each other, so fields swapped between writer and reader
  // would show.
  settings.rawReadOrder1 = 1;
  settings.rawReadOrder2 = 3;
  settings.rawReadOrder3 = 2;
  settings.rawAddXMP = 1;
  settings.fieldSeparator = 59;
  settings.dateFormat = 3;
  XMLDocument iptc;
  WriteIPTCXMPPreset(iptc, settings);
  IPTCXMPSettings read;
  ASSERT_TRUE(ReadIPTCXMPPreset(iptc, read));
  EXPECT_EQ(read.readEncoding, "ISO-8859-1");
  EXPECT_EQ(read.rawReadOrder2, 3u);
  EXPECT_EQ(read.rawAddXMP, 1);
  EXPECT_EQ(read.fieldSeparator, 59u);
  EXPECT_EQ(read.dateFormat, 3u);

  // Nonzero is true; unknown elements and unreadable numbers change nothing.
  XMLDocument odd;
  ASSERT_TRUE(odd.LoadFromString(
      "<PrefsIPTCXMPSettings><RAWEmbedIPTC>7</RAWEmbedIPTC><Unknown>1</Unknown>"
      "<IPTCLineEndings>two</IPTCLineEndings><TIFFRAWReadOrder0>-1</TIFFRAWReadOrder0></PrefsIPTCXMPSettings>"));
  IPTCXMPSettings kept = settings;
  // Given a known value first, so that the unreadable "two" in the document can be seen to leave
  // it alone.
  kept.lineEndings = 2;
  // The result is still true: bad or unknown children do not make the document foreign.
  ASSERT_TRUE(ReadIPTCXMPPreset(odd, kept));
  // The stored 7 becomes 1, not 7.
  EXPECT_EQ(kept.rawAddIPTC, 1);
  EXPECT_EQ(kept.lineEndings, 2u);
  // TIFFRAWReadOrder0 belongs to rawReadOrder1: the elements count from 0, the fields from 1. Its
  // -1 is not accepted for the unsigned field, which keeps the 1 set above.
  EXPECT_EQ(kept.rawReadOrder1, 1u);
  EXPECT_EQ(kept.readEncoding, "ISO-8859-1");

  // Each handler refuses the other's document and a missing colour keeps its value.
  IPTCXMPSettings untouched = settings;
  // Here saved is the colour class document read from the file, and the refusal must come before
  // any field is changed.
  EXPECT_FALSE(ReadIPTCXMPPreset(saved, untouched));
  EXPECT_EQ(untouched.fieldSeparator, 59u);
  ColorClassPresetValues same = colours;
  EXPECT_FALSE(ReadColorClassPreset(iptc, same));
  EXPECT_EQ(same.labels[0], colours.labels[0]);
  XMLDocument partial;
  ASSERT_TRUE(partial.LoadFromString("<PrefsColorClassSettings><ColorClass2Label>Two</ColorClass2Label>"
                                     "</PrefsColorClassSettings>"));
  ASSERT_TRUE(ReadColorClassPreset(partial, same));
  EXPECT_EQ(same.colors[1], colours.colors[1]);
  EXPECT_EQ(same.labels[1], "Two");
  // Labels and colours differ when they are missing: class 1 has neither in this document, and its
  // label is emptied, while a missing colour such as that of class 2 stays as it was.
  EXPECT_EQ(same.labels[0], "");
}

}  // namespace
