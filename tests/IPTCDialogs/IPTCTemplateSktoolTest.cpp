// sktool's template, Clear chooser and conversion verbs over a fresh preferences
// folder, checked with exiftool and xmllint: what Save writes from IPTC Info and the
// pad, what Load reads, the chooser's OK into the preferences, and the conversion
// of a Mac Roman caption to UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "TestSupport.h"
#include "Settings/SettingsStore.h"

namespace {

class IPTCTemplateSktool : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    dir = sktest::MakeTempDir("work");
  }
  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  std::string Sample(const std::string& name = "f.jpg") {
    const std::string copy = dir + "/" + name;
    sktest::WriteFile(copy, sktest::ReadFile(sktest::FixturePath("../../Resources/Samples/Ricoh_RDC-5300.jpg")));
    return copy;
  }
  std::string dir;
};

TEST_F(IPTCTemplateSktool, SaveFromAPadListsTheTickedFieldsAndExiftoolReadsThem) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  const std::string pad = dir + "/t.XMP";
  ASSERT_EQ(Tool({"iptc-template", "save", pad, "--pad", "Description/Caption=Hello", "Supp Cat 2=Two", "City="})
                .exitCode,
            0);
  EXPECT_EQ(sktest::Run({"xmllint", "--noout", pad}).exitCode, 0);
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-XMP-dc:Description", pad}).out, "Hello\n");
  const std::string text = sktest::ReadFile(pad);
  // "0x00" first, then table order: City (2:90, ticked though empty), the second
  // supplemental category, the caption.
  const size_t lead = text.find(">0x00<"), city = text.find(">0x25a<"), supp = text.find(">0x2214<"),
               caption = text.find(">0x278<");
  ASSERT_NE(lead, std::string::npos) << text;
  ASSERT_TRUE(city != std::string::npos && supp != std::string::npos && caption != std::string::npos) << text;
  EXPECT_LT(lead, city);
  EXPECT_LT(city, supp);
  EXPECT_LT(supp, caption);
  EXPECT_EQ(text.find("SKVersion"), std::string::npos);
  EXPECT_NE(text.back(), '\0');

  // Outside a pad only fields with text are written, with the version.
  const std::string info = dir + "/i.XMP";
  ASSERT_EQ(Tool({"iptc-template", "save", info, "Description/Caption=Hello", "City="}).exitCode, 0);
  const std::string infoText = sktest::ReadFile(info);
  EXPECT_NE(infoText.find("SK5"), std::string::npos) << infoText;
  EXPECT_EQ(infoText.find("FieldsToApply"), std::string::npos);
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-XMP-photoshop:City", info}).out, "");

  // A pad with nothing ticked says so and writes no file.
  const sktest::RunResult none = Tool({"iptc-template", "save", dir + "/none.XMP", "--pad"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("Only checked fields are saved from the Stationery Pad."), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.XMP"));
  EXPECT_EQ(Tool({"iptc-template", "save", dir + "/x.XMP", "NoSuchField=1"}).exitCode, 2);
}

TEST_F(IPTCTemplateSktool, LoadReadsXMPByAnyCaseOfItsExtensionAndIIMOtherwise) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string lower = dir + "/lower.xmp";
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-XMP-photoshop:City=Lyon", lower}).exitCode, 0);
  const sktest::RunResult xmp = Tool({"iptc-template", "load", lower});
  ASSERT_EQ(xmp.exitCode, 0) << xmp.err;
  EXPECT_EQ(xmp.out.rfind("City: Lyon\n", 0), 0u) << xmp.out;

  const std::string ipt = dir + "/t.IPT";
  sktest::WriteFile(ipt, std::string("\x1c\x02\x5a\x00\x04", 5) + "Oslo");
  const sktest::RunResult iim = Tool({"iptc-template", "load", ipt});
  ASSERT_EQ(iim.exitCode, 0) << iim.err;
  EXPECT_EQ(iim.out.rfind("City: Oslo\n", 0), 0u) << iim.out;
}

TEST(IPTCTemplateLoad, AnIPTFileChangesOnlyTheFieldsItHolds) {
  const std::string dir = sktest::MakeTempDir("ipt");
  const std::string ipt = dir + "/city.IPT";
  sktest::WriteFile(ipt, std::string("\x1c\x02\x5a\x00\x04", 5) + "Oslo");
  CIPTCHeadlessDialog info(SettingsStore::Current(), false);
  info.OnInitDialog();
  info.m_captionEdit.text = "Kept";
  info.m_cityEdit.text = "Lyon";
  ASSERT_TRUE(info.LoadMetadataFileAt(ipt));
  EXPECT_EQ(info.m_cityEdit.text, "Oslo");
  EXPECT_EQ(info.m_captionEdit.text, "Kept");
}

TEST_F(IPTCTemplateSktool, TheClearChoosersOKGoesIntoThePreferences) {
  const sktest::RunResult r = Tool({"classic-clear", "PAD", "--none"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("IPTCSPadClearFlag: 0000000000000000000000110000000000000000\n"), std::string::npos) << r.out;
  EXPECT_NE(Tool({"prefs", "get", "IPTCSPadClearFlag14"}).out.find("value: 0"), std::string::npos);
  const sktest::RunResult military = Tool({"classic-clear", "INFO", "--none", "--military"});
  EXPECT_NE(military.out.find("IPTCInfoClearFlag: 0000000001000000000010010011111111111111\n"), std::string::npos)
      << military.out;
  EXPECT_EQ(Tool({"classic-clear", "PAD"}).exitCode, 2);
  EXPECT_EQ(Tool({"classic-clear", "BOTH", "--all"}).exitCode, 2);
}

TEST_F(IPTCTemplateSktool, ConvertRewritesMacRomanTextAsUnicodeAndSkipsWhatCannotBeWritten) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = Sample();
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=MacRoman",
                         "-IPTC:Caption-Abstract=Café", photo})
                .exitCode,
            0);
  // exiftool stored the Mac Roman bytes 43 61 66 8E without a 1:90 marker.
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IPTC:CodedCharacterSet", photo}).out, "");
  const sktest::RunResult r = Tool({"iptc-convert", "--from", "MACROMAN", "--to", "UTF-8", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, photo + ": converted\n");
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IPTC:Caption-Abstract", "-IPTC:CodedCharacterSet", photo}).out,
            "Café\nUTF8\n");

  // Unicode text that Mac Roman lacks is left unchanged and reported (a fresh copy:
  // the converted one now also holds the caption as XMP, which reads first).
  const std::string tokyo = Sample("tokyo.jpg");
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=UTF8", "-IPTC:CodedCharacterSet=UTF8",
                         "-IPTC:Caption-Abstract=東京", tokyo})
                .exitCode,
            0);
  const std::string before = sktest::ReadFile(tokyo);
  const sktest::RunResult lossy = Tool({"iptc-convert", "--from", "UTF-8", "--to", "MACROMAN", tokyo});
  EXPECT_EQ(lossy.exitCode, 1);
  EXPECT_EQ(lossy.out, tokyo + ": unwritable: its text cannot be written in MACROMAN\n");
  EXPECT_EQ(sktest::ReadFile(tokyo), before);

  // A photo without IPTC is left alone; an unknown encoding name is refused.
  const std::string bare = Sample("bare.jpg");
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:all=", bare}).exitCode, 0);
  EXPECT_EQ(Tool({"iptc-convert", "--from", "MACROMAN", "--to", "UTF-8", bare}).out, bare + ": left alone: it holds no IIM text, nothing to change\n");
  EXPECT_EQ(Tool({"iptc-convert", "--from", "NOPE", "--to", "UTF-8", bare}).exitCode, 2);
}

}  // namespace
