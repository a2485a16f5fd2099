// Convert to DNG: the closing message from the counts, and a stand-in converter
// script that logs the arguments it was started with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BatchSheet.h"
#include "BatchTools/ConvertRawToDng.h"
#include "Settings/SettingsStore.h"

namespace {

using batchtest::BatchSheetTest;

// Checks the DNG conversion from its parts up to whole runs: the closing text built from four
// counts, the switch list built from the options, and then the run over an open document. For the
// runs, the fixture writes a small shell script that takes the converter's place, logs its
// arguments and exits with a chosen status. A test can then read back what arrived and see how the
// exit status ends up in the closing text.
struct TextCase {
  unsigned long converted, attempted, skipped, failed;
  const char* text;
};

TEST(DngResultText, Composition) {
  // Full success gives an empty text. In {2, 5, 2, 1} the counts add up, 2 + 2 + 1 = 5; in {1, 2,
  // 0, 0} one image is neither skipped nor failed, so no reason line follows.
  const TextCase cases[] = {
      {1, 1, 0, 0, ""},
      {0, 1, 1, 0, "Out of 1 image, none were converted.\nOne image was skipped because it was not a RAW image.\n"},
      {0, 3, 1, 2,
       "Out of 3 images, none were converted.\nOne image was skipped because it was not a RAW image.\n"
       "2 images failed to be converted by the DNG Converter."},
      {2, 5, 2, 1,
       "Converted 2 out of 5 images.\n2 images were skipped because they were not RAW images.\n"
       "One image failed to be converted by the DNG Converter."},
      {1, 2, 0, 0, "Converted 1 out of 2 images.\n"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(DngResultText(c.converted, c.attempted, c.skipped, c.failed), c.text) << c.attempted;
}

TEST(DngSwitches, InTheirOrder) {
  ConvertRawToDngOptions o;
  o.toSourceFolder = false;
  EXPECT_EQ(DngConverterSwitches(o, "/out/"), (std::vector<std::string>{"-c", "-p2", "-d", "/out/"}));
  // With toSourceFolder set, -d and its folder both drop out, although "/out/" is still passed in.
  o.compressed = false, o.linear = true, o.embedOriginal = true, o.largePreview = false, o.toSourceFolder = true;
  EXPECT_EQ(DngConverterSwitches(o, "/out/"), (std::vector<std::string>{"-l", "-e", "-p1"}));
}

class ConvertRawToDng : public BatchSheetTest {
 protected:
  // A converter that logs its arguments one a line beside itself and exits with `status`.
  std::string Converter(int status) {
    const std::string path = sktest::MakeTempDir("conv dir") + "/conv";
    // $0 is the script's own path, so the log lands at the converter's path plus ".log". Quoting
    // "$a" keeps an argument with spaces on one line.
    sktest::WriteFile(path, "#!/bin/sh\nfor a; do echo \"$a\"; done > \"$0.log\"\nexit " + std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ConvertRawToDng, ArgumentsReachTheConverterIntact) {
  const std::string raw = sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2");
  const std::string jpeg = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  SK_SKIP_WITHOUT_TESTDATA(jpeg);
  // Spaces, both kinds of quote and a $ would be split or expanded if the name went through a
  // shell unquoted.
  const std::string name = "IMG 1 'q' \"$x\".CR2";
  ASSERT_TRUE(Add(raw, name));
  ASSERT_TRUE(Add(jpeg, "b.jpg"));
  Open({name, "b.jpg"});
  ConvertRawToDngOptions o;
  o.converter = Converter(0);
  o.toSourceFolder = false;
  const std::string out = sktest::MakeTempDir("o ut");
  EXPECT_EQ(RunConvertRawToDng(SettingsStore::Current(), View(), o, out),
            "Converted 1 out of 2 images.\nOne image was skipped because it was not a RAW image.\n");
  // The JPEG is absent because it was skipped before the converter saw it. The output folder
  // arrives with a slash added.
  EXPECT_EQ(sktest::ReadFile(o.converter + ".log"), "-c\n-p2\n-d\n" + out + "/\n" + folder + name + "\n");
}

TEST_F(ConvertRawToDng, FailingOrMissingConverterCountsFailed) {
  const std::string raw = sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  ASSERT_TRUE(Add(raw, "a.CR2"));
  Open({"a.CR2"});
  ConvertRawToDngOptions o;
  o.converter = Converter(3);
  const std::string failed = "Out of 1 image, none were converted.\nOne image failed to be converted by the DNG Converter.";
  EXPECT_EQ(RunConvertRawToDng(SettingsStore::Current(), View(), o, ""), failed);
  // A converter that cannot be started must count like one that exits with 3.
  o.converter = folder + "no-such-converter";
  EXPECT_EQ(RunConvertRawToDng(SettingsStore::Current(), View(), o, ""), failed);
}

}  // namespace
