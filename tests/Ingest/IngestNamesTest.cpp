// Destination folder names, the source guard's tests, the small text helpers and
// the unique-name rule of the copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "Cache/CCachedImageServices.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFolderNames.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTaskSpec.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace fs = std::filesystem;

namespace {

// A photo without IPTC, for the templates that read metadata.
KIVImageInfoRec* Photo() {
  // The static is set once, so the tests share a single record, and a failed setup is kept as null
  // for later callers too. A throw from `copy_file` leaves the static unset, and the next call
  // tries again.
  static KIVImageInfoRec* rec = [] {
    KIVImageInfoRec* r = nullptr;
    if (KIVInit() != 0) return r;
    const std::string path = sktest::MakeTempDir("photo") + "/IMG_0001.JPG";
    fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), path);
    KIVPrefs prefs;
    // Nonzero means failure. The order matters: the first call fills `r`, and `||` lets the second
    // use it only if that worked.
    if (KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &r) != 0 || KIVGetImageInfo(&prefs, r, 1) != 0)
      return static_cast<KIVImageInfoRec*>(nullptr);
    return r;
  }();
  return rec;
}

// Builds one subfolder name from the shared photo. The last argument of the builder is a constant,
// so the date part doesn't come from a clock read here.
std::string Subfolder(bool dated, bool named, const std::string& tmpl, bool expand, const std::string& suffix = "",
                      CSequence* sequence = nullptr) {
  KIVPrefs prefs;
  CSequence own;
  IngestVariableContext context;
  // With no sequence passed in, each call starts from a fresh one, so a number set by one row
  // can't reach the next. Callers pass their own to inspect it afterwards.
  context.sequence = sequence ? sequence : &own;
  context.imageInfo = Photo();
  return BuildIngestSubfolderAt(&prefs, dated, named, suffix, tmpl, expand, context, 1700000000);
}

TEST(IngestFolderNames, TemplatesCleanAndExpandAsTheTableSays) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  // Stops the test here on null, since each row below hands this record to the builder.
  ASSERT_NE(Photo(), nullptr);
  // The rows pin the cleaning rules. A colon becomes a dash, a backslash becomes a separator, and
  // doubled separators collapse. A component's leading dot is replaced, so no `..` survives to
  // climb out of the destination. The photo has no city: inside a path that gives "default", but
  // at the start it gives nothing, hence "/B". For `{iseq}`, "0007" keeps its four digits, while
  // "abc" holds no number and gives "000".
  struct Case {
    const char* tmpl;
    bool expand;
    const char* suffix;
    const char* want;
  } cases[] = {
      {"Shoot: {city}", false, "", "Shoot- {city}"},
      {"A\\B", false, "", "A/B"},
      {"A//B", false, "", "A/B"},
      {"A/{city}/B", true, "", "A/default/B"},
      {"{city}/B", true, "", "/B"},
      {"{iseq}", true, "0007", "0007"},
      {"{iseq}", true, "abc", "000"},
      {".hidden", false, "", "-hidden"},
      {"../../x", true, "", "-./-/x"},
      {"a/./b", true, "", "a/-/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Subfolder(false, true, c.tmpl, c.expand, c.suffix), c.want) << c.tmpl;
  // With both options off the template is ignored and the name is empty.
  EXPECT_EQ(Subfolder(false, false, "X", true), "");
  const std::string dated = Subfolder(true, false, "X", true);
  ASSERT_EQ(dated.size(), 8u);
  EXPECT_EQ(PathUtils::AppendPathComponent("/Volumes/Photos", dated), "/Volumes/Photos/" + dated);
  // The builder returns "/B" here, and joining must neither double the slash nor treat it as an
  // absolute path.
  EXPECT_EQ(PathUtils::AppendPathComponent("/d", Subfolder(false, true, "{city}/B", true)), "/d/B");
}

TEST(IngestFolderNames, TheIngestSequenceTakesTheSuffixNumberAndWidth) {
  CSequence sequence;
  // The returned name is dropped; the call matters for what it writes into `sequence`. Leading
  // zeros count towards the width, so "007" is number 7, width 3.
  Subfolder(false, true, "{iseq}", true, "007", &sequence);
  EXPECT_EQ(sequence.ingestSequence, 7);
  EXPECT_EQ(sequence.ingestWidth, 3);
}

TEST(IngestFolderNames, FoldersOutsideTheDestinationAreRecognised) {
  EXPECT_TRUE(IsInsideDestination("/p", "/p/a/b/"));
  // The destination counts as inside itself, with or without a trailing slash.
  EXPECT_TRUE(IsInsideDestination("/p/", "/p"));
  // A plain prefix test would accept both this path, which climbs out through `..`, and "/px",
  // which only shares its first letters.
  EXPECT_FALSE(IsInsideDestination("/p", "/p/../x"));
  EXPECT_FALSE(IsInsideDestination("/p", "/px"));
}

// Pairs the given settings with default-built preferences and, unless one is passed, no pad.
class FixedSpec : public StandaloneIngestSpec {
 public:
  explicit FixedSpec(const IngestSettings& s, const IPTCRec* pad = nullptr) : StandaloneIngestSpec(s, pad, KIVPrefs()) {}
};

TEST(IngestTaskSettings, SequenceNumbersComeFromRenamingOrAppliedStationery) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  IngestSettings s;
  s.renameString = "{seqn}";
  // Each check builds a new spec, so it sees `s` as it stands at that line.
  EXPECT_FALSE(FixedSpec(s).UsesSequenceNumbers());  // renaming off
  s.renameFiles = true;
  EXPECT_TRUE(FixedSpec(s).UsesSequenceNumbers());
  s.renameString = "{filename}";
  EXPECT_FALSE(FixedSpec(s).UsesSequenceNumbers());
  // Renaming is still on with a template that has no number, so only the folder template could
  // turn the answer true.
  s.folderNameString = "{seqn}";
  s.useFolderName = true;
  EXPECT_FALSE(FixedSpec(s).UsesSequenceNumbers());  // folder names never count
}

TEST(IngestTaskSettings, WithoutFolderOptionsTheDestinationIsThePathItself) {
  IngestSettings s;
  s.primaryDestPath = "/dest/primary";
  s.secondaryDestPath = "/dest/secondary/";
  FixedSpec setup(s);
  CSequence sequence;
  IngestVariableContext context;
  context.sequence = &sequence;
  EXPECT_EQ(setup.GetPrimaryDestFolder("", true, context), "/dest/primary");
  // The path comes back as written, trailing slash included.
  EXPECT_EQ(setup.GetSecondaryDestFolder("", true, context), "/dest/secondary/");
}

TEST(IngestSourceGuard, BusyPathsOverlapWithoutRegardToCase) {
  // The busy list belongs to the class, not to an object, so an entry left behind would be seen by
  // later tests in the same process.
  CIngestDialog::AddBusyPaths({"/Volumes/Card"});
  EXPECT_TRUE(CIngestDialog::IsBusyPath("/Volumes/CARD/DCIM"));
  // Overlap works both ways: a parent of a busy folder is busy as well as anything below it.
  EXPECT_TRUE(CIngestDialog::IsBusyPath("/Volumes"));
  EXPECT_FALSE(CIngestDialog::IsBusyPath("/Volumes/Card2"));
  // Removal matches despite the different case and the trailing slash.
  CIngestDialog::RemoveBusyPath("/volumes/card/");
  EXPECT_FALSE(CIngestDialog::IsBusyPath("/Volumes/Card/DCIM"));
  EXPECT_TRUE(PathsOverlap("/Volumes/Card/", "/volumes/card/DCIM/"));
  EXPECT_FALSE(PathsOverlap("/Volumes/Card2/", "/Volumes/Card/"));
}

TEST(IngestSourceGuard, MarkersAndSystemFoldersAreRefused) {
  const std::string card = sktest::MakeTempDir("card");
  EXPECT_FALSE(HasSystemMarker(card));
  // The empty folder is accepted first, so the refusal below can only come from the marker. The
  // marker file is empty: its presence is enough.
  EXPECT_TRUE(IsAcceptableIngestSource(card));
  sktest::WriteFile(card + "/.SKIngestIgnore", "");
  EXPECT_TRUE(HasSystemMarker(card));
  EXPECT_FALSE(IsAcceptableIngestSource(card));
  const std::string home = sktest::MakeTempDir("home");
  // A single top-level folder with this name is enough for refusal.
  fs::create_directory(home + "/usr");
  EXPECT_FALSE(IsAcceptableIngestSource(home));
  EXPECT_FALSE(IsAcceptableIngestSource("/"));
  EXPECT_FALSE(IsAcceptableIngestSource("/NETWORK"));
}

// At most one line ending goes. "\r\n" counts as one, but "\n\r" does not, so only its last
// character is removed.
TEST(IngestHelpers, ChompLineEnding) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"a\r\n", "a"}, {"a\n", "a"}, {"a\r", "a"}, {"a\n\r", "a\n"}, {"a", "a"}, {"", ""}};
  for (auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(ChompLineEnding(text), c.out);
  }
}

TEST(IngestHelpers, FormatByteSizeAndIncrementSuffix) {
  // Below 1024 the number has no unit; from there each unit is 1024 of the one before, so 1536
  // gives 1.5 KB.
  EXPECT_EQ(FormatByteSize(1023), "1023");
  EXPECT_EQ(FormatByteSize(1024), "1.0 KB");
  EXPECT_EQ(FormatByteSize(1536), "1.5 KB");
  EXPECT_EQ(FormatByteSize(1048576), "1.0 MB");
  EXPECT_EQ(FormatByteSize(3221225472ull), "3.0 GB");
  // The width is kept while the number fits, so "009" becomes "010"; "99" has to grow to "100". An
  // empty suffix counts as zero.
  EXPECT_EQ(IncrementSuffix("007"), "008");
  EXPECT_EQ(IncrementSuffix("009"), "010");
  EXPECT_EQ(IncrementSuffix("99"), "100");
  EXPECT_EQ(IncrementSuffix(""), "1");
}

TEST(IngestHelpers, JunkNamesMatchWholeNamesOnly) {
  for (const char* junk : {".DS_Store", "FINDER.DAT", "desktop db", "WLANQUE12.BIN", "x.ctg", "version.txt"})
    EXPECT_TRUE(IngestBadfilePatterns::IsJunkFileName(junk)) << junk;
  // The second name contains a junk name but isn't equal to it, so it must pass.
  for (const char* ok : {"IMG_0001.JPG", "my version.txt.jpg", "REQCX"})
    EXPECT_FALSE(IngestBadfilePatterns::IsJunkFileName(ok)) << ok;
  EXPECT_TRUE(IngestBadfilePatterns::IsJunkFolderName("Trash"));
  EXPECT_TRUE(IngestBadfilePatterns::IsJunkFolderName("eyefi"));
  EXPECT_FALSE(IngestBadfilePatterns::IsJunkFolderName("DCIM"));
}

TEST(IngestUniqueNames, EveryResolutionStyle) {
  const std::string folder = sktest::MakeTempDir("unique");
  sktest::WriteFile(folder + "/IMG_0001.JPG", "x");
  // Style 0 adds a letter, 1 and 2 add a digit, 3 adds two digits. Style 4, tried with `final`
  // set, matches 3, and 7 matches 1 and 2.
  struct Case {
    int style;
    bool final;
    const char* want;
  } cases[] = {{0, false, "IMG_0001A.JPG"}, {1, false, "IMG_00011.JPG"}, {2, false, "IMG_00011.JPG"},
               {3, false, "IMG_000101.JPG"}, {4, true, "IMG_000101.JPG"}, {7, false, "IMG_00011.JPG"}};
  for (const Case& c : cases) {
    // `MakeUniqueName` rewrites the name in place, so each row starts again from the taken one. A
    // name it proposes isn't reserved: styles 1 and 2 both get "IMG_00011.JPG".
    std::string name = "IMG_0001.JPG";
    ASSERT_TRUE(CCachedImageServices::MakeUniqueName(folder, name, {}, c.final, c.style));
    EXPECT_EQ(name, c.want) << c.style;
  }
  std::string free = "Free.JPG";
  ASSERT_TRUE(CCachedImageServices::MakeUniqueName(folder, free, {}, false, 2));
  EXPECT_EQ(free, "Free1.JPG");  // style 2 numbers even a free name
  sktest::WriteFile(folder + "/Pair.CR2", "x");
  std::string pair = "Pair.JPG";
  // No "Pair.JPG" exists, but the listed extension makes "Pair.CR2" count as a clash.
  ASSERT_TRUE(CCachedImageServices::MakeUniqueName(folder, pair, {"CR2"}, false, 0));
  EXPECT_EQ(pair, "PairA.JPG");
  // With A to Z all taken, style 0 has no candidate left and reports failure rather than going on
  // to a second letter.
  for (char letter = 'A'; letter <= 'Z'; ++letter) sktest::WriteFile(folder + "/IMG_0001" + letter + ".JPG", "x");
  std::string full = "IMG_0001.JPG";
  EXPECT_FALSE(CCachedImageServices::MakeUniqueName(folder, full, {}, false, 0));
}

}  // namespace
