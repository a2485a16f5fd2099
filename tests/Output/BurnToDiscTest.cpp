// Burn to Disc without a window: disc costs and layout, the additional-files
// settings, the statistics and disc name, the xorriso arguments and progress lines,
// the burner count, and a real burn into an image file read back by three readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "Output/BurnAdditionalFiles.h"
#include "FeatureSettingsTableSupport.h"
#include "Output/BurnPhotosToDisc.h"
#include "Output/DiscBurn.h"
#include "Output/DiscBurnerStatus.h"
#include "Output/GenerateFileTree.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Photos as a table: cell = index into `photos`.
class TableSource : public BurnPhotoSource {
 public:
  // A cell beyond the table answers an empty record instead of reading past the vector.
  BurnPhotoFiles PhotoFiles(uint32_t cell) override { return cell < photos.size() ? photos[cell] : BurnPhotoFiles(); }
  std::vector<BurnPhotoFiles> photos;
};

// Gives each test a folder of real files and a table of photos that name them. The
// additional-files setting lives outside the fixture, so it is emptied before and after every
// test.
class BurnLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash at the end matters, because paths are made by plain joining of root and the
    // relative name.
    root = sktest::MakeTempDir("burn") + "/";
    ForgetAdditionalFilesSettings();
    StoreAdditionalFilesSettings("");
  }
  // Without this, files named by SetAdditional would still be stored when the next test lays out a
  // disc.
  void TearDown() override { StoreAdditionalFilesSettings(""); }
  std::string File(const std::string& relative, size_t size) {
    const std::string path = root + relative;
    fs::create_directories(fs::path(path).parent_path());
    // The bytes are really written, since the photo records carry only paths and the costs have to
    // come from the files on disk.
    sktest::WriteFile(path, std::string(size, 'x'));
    return path;
  }
  BurnPhotoFiles Photo(const std::string& relative, size_t size) {
    BurnPhotoFiles f;
    f.path = File(relative, size);
    return f;
  }
  std::vector<uint32_t> Cells() {
    std::vector<uint32_t> cells;
    // Cell numbers equal positions in the table, so an index reported by a layout can be read as a
    // photo number.
    for (uint32_t i = 0; i < source.photos.size(); ++i) cells.push_back(i);
    return cells;
  }
  // Folder -> names, for comparing layouts.
  static std::map<std::string, std::vector<std::string>> Names(const BurnFileTree& tree) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [folder, files] : tree)
      for (const file_object_type& f : files) out[folder].push_back(f.name);
    return out;
  }
  void SetAdditional(const std::vector<std::string>& paths, int toAll = 0) {
    // Goes through the stored text form, as the program's own setting does, so the layouts under
    // test also parse it. With toAll at 0 the files go on the first disc only.
    BurnAdditionalFilesSettings s;
    s.burnFilesToAllDiscs = toAll;
    s.paths = paths;
    StoreAdditionalFilesSettings(FormatAdditionalFilesSettings(s));
  }
  std::string root;
  TableSource source;
};

TEST(BurnCost, FileCostsRoundEachForkToBlocksPlus700) {
  const struct {
    int64_t data, resource;
    uint64_t cost;
  } cases[] = {{1, 0, 2048 + 700}, {0, 0, 700}, {2048, 0, 2048 + 700}, {2049, 0, 4096 + 700}, {2049, 1, 4096 + 2048 + 700}};
  // Each fork is rounded up to 2048-byte blocks and the 700 is added once per file. For 2049 and 1
  // bytes that is 4096 + 2048 + 700 = 6844; an empty fork takes no block, so an empty file costs
  // just 700.
  for (const auto& c : cases) EXPECT_EQ(GenerateFileTree::FileCost(c.data, c.resource), c.cost) << c.data;
}

TEST(BurnCost, DiscFolderKeepsTheLastLevelsBelowTheVolumeRoot) {
  const struct {
    const char* folder;
    int levels;
    const char* disc;
  } cases[] = {
      {"/media/me/CARD/DCIM/100CANON/", 0, ""},
      {"/media/me/CARD/DCIM/100CANON/", 1, "100CANON/"},
      {"/media/me/CARD/DCIM/100CANON/", 2, "DCIM/100CANON/"},
      // Deeper than the path: the whole path below the root, never the card's name.
      {"/media/me/CARD/DCIM/100CANON/", 3, "DCIM/100CANON/"},
      {"/media/me/CARD/", 2, ""},
      {"/home/me/Pictures/shoot/", 1, "shoot/"},
      {"/home/me/Pictures/shoot/", 9, "home/me/Pictures/shoot/"},
  };
  // The result has no leading slash but ends in one, and an empty text means the disc's root. For
  // a card the volume root is /media/me/CARD, while for a home folder it is /, so 9 levels there
  // give the whole path.
  for (const auto& c : cases) EXPECT_EQ(GenerateFileTree::DiscFolder(c.folder, c.levels), c.disc) << c.folder << c.levels;
}

TEST_F(BurnLayoutTest, CollectedFilesFollowTheRawJpegOptionAndSoundRule) {
  BurnPhotoFiles pair = Photo("a/IMG_1.CR2", 1);
  pair.attached = {File("a/IMG_1.WAV", 1), File("a/IMG_1.xmp", 1)};
  pair.hasCompanion = true;
  pair.companionPath = File("a/IMG_1.JPG", 1);
  // Differs from the photo's own sound only in the case of its ending, to test that names are
  // compared without regard to case.
  pair.companionAttached = {File("a/IMG_1.wav", 1)};
  source.photos = {pair, Photo("a/single.jpg", 1)};
  GenerateFileTree tree(Cells(), source, true);
  const struct {
    uint32_t index;
    // 0 takes the photo and its companion, 1 the photo with its attached files, 2 the companion in
    // its place.
    int option;
    bool sounds;
    std::vector<std::string> names;
  } cases[] = {
      {0, 0, false, {"IMG_1.CR2", "IMG_1.xmp", "IMG_1.JPG"}},
      // The companion's IMG_1.wav is the photo's IMG_1.WAV but for case: listed once.
      {0, 0, true, {"IMG_1.CR2", "IMG_1.WAV", "IMG_1.xmp", "IMG_1.JPG"}},
      {0, 1, false, {"IMG_1.CR2", "IMG_1.xmp"}},
      {0, 2, false, {"IMG_1.JPG"}},
      {1, 2, false, {"single.jpg"}},  // option 2 without a companion: the photo itself
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    const uint64_t cost = tree.CollectItemFiles(c.index, c.option, c.sounds, paths);
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(fs::path(p).filename());
    EXPECT_EQ(names, c.names) << c.index << "/" << c.option << "/" << c.sounds;
    // Every file here is one byte, so each costs one block plus 700. The second case must come to
    // 4 * 2748 = 10992, which also shows that the sound listed once is charged once.
    EXPECT_EQ(cost, names.size() * (2048 + 700));
  }
}

TEST_F(BurnLayoutTest, DiscsFillInSelectionOrderAndExactlyFullStillFits) {
  for (int i = 0; i < 5; ++i) source.photos.push_back(Photo("p/IMG_" + std::to_string(i) + ".JPG", 3000));
  // 3000 bytes take two blocks, so a photo costs 4796.
  const uint64_t one = 4096 + 700;
  const struct {
    uint64_t capacity;
    std::vector<uint32_t> lastIndexPerDisc;
  } cases[] = {{2 * one, {1, 3, 4}}, {2 * one - 1, {0, 1, 2, 3, 4}}, {5 * one, {4}}};
  // A capacity of 9592 holds exactly two photos, so the discs end at 1, 3 and 4. One byte less
  // leaves room for one photo per disc.
  for (const auto& c : cases) {
    // The run takes ownership of its source, so it gets a copy and the fixture's table stays for
    // the next case.
    BurnDiscRun run(Cells(), std::make_unique<TableSource>(source));
    std::vector<uint32_t> ends;
    while (run.PhotosRemain()) {
      BurnFileTree tree;
      std::string message;
      ASSERT_TRUE(run.LayoutDisc(c.capacity, BurnOptions(), tree, message)) << message;
      run.DiscBurned();
      // CellIndex names the next photo to place. After the first disc of 9592 bytes it is 2, so
      // the last photo on that disc is 1.
      ends.push_back(run.CellIndex() - 1);
    }
    EXPECT_EQ(ends, c.lastIndexPerDisc) << c.capacity;
  }
}

TEST_F(BurnLayoutTest, SameNamesFromTwoCardsShareOneNewBaseName) {
  // Under this style a clashing name gets a number appended to its base, which turns IMG_0001 into
  // IMG_00011.
  GetFileHandlingSettings().renameResolutionStyle = 1;
  for (const char* card : {"c1/DCIM/100/", "c2/DCIM/100/"}) {
    BurnPhotoFiles f = Photo(std::string(card) + "IMG_0001.JPG", 10);
    f.hasCompanion = true;
    f.companionPath = File(std::string(card) + "IMG_0001.CR2", 10);
    source.photos.push_back(f);
  }
  GenerateFileTree tree(Cells(), source, true);
  // No photo has index 99, so the check for 1 proves that the layout wrote the value.
  uint32_t last = 99;
  ASSERT_TRUE(tree.GenerateDisc(0, 1 << 20, 0, 0, false, last));
  EXPECT_EQ(last, 1u);
  const auto names = Names(tree.Tree());
  ASSERT_EQ(names.size(), 1u);
  // Photo and companion are renamed together. If each were resolved by itself, a raw file and its
  // JPEG could end up with different base names and no longer be recognised as a pair.
  EXPECT_EQ(names.at(""), (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_00011.CR2", "IMG_00011.JPG"}));
  // Kept parent folders keep them apart without renaming.
  ASSERT_TRUE(tree.GenerateDisc(0, 1 << 20, 1, 0, false, last));
  // One level keeps only the last folder, 100/, which both cards have, so all four files are
  // expected in it.
  EXPECT_EQ(Names(tree.Tree()).at("100/").size(), 4u);
}

TEST_F(BurnLayoutTest, AdditionalFilesGoToTheRootOnceAndTheirRuleHolds) {
  const std::string readme = File("extra/ReadMe.txt", 100);
  // Has the name of the first file but lies in another folder, so both would need the same place
  // in the disc's root.
  const std::string twin = File("other/ReadMe.txt", 100);
  source.photos = {Photo("shoot/day1/IMG_1.JPG", 10)};
  // The first of two equal names wins, and a path without a file is left out without failing the
  // layout.
  SetAdditional({readme, twin, root + "missing.txt"});
  GenerateFileTree first(Cells(), source, true);
  uint32_t last = 0;
  ASSERT_TRUE(first.GenerateDisc(0, 1 << 20, 1, 0, false, last));
  EXPECT_EQ(Names(first.Tree()), (std::map<std::string, std::vector<std::string>>{{"", {"ReadMe.txt"}},
                                                                                  {"day1/", {"IMG_1.JPG"}}}));
  EXPECT_EQ(first.Tree().at("").begin()->sourcePath, readme);
  // The last argument says whether this is the first disc; with false the additional files stay
  // off unless the setting asks for all discs.
  GenerateFileTree later(Cells(), source, false);
  ASSERT_TRUE(later.GenerateDisc(0, 1 << 20, 1, 0, false, last));
  EXPECT_EQ(later.Tree().count(""), 0u);
  // The tree built above is used again and now has a root folder, so the setting is read at each
  // layout and not kept from construction.
  SetAdditional({readme}, 1);
  ASSERT_TRUE(later.GenerateDisc(0, 1 << 20, 1, 0, false, last));
  EXPECT_EQ(later.Tree().count(""), 1u);
  // Larger than the disc: the layout fails.
  EXPECT_FALSE(later.GenerateDisc(0, 99, 1, 0, false, last));
}

TEST_F(BurnLayoutTest, APhotoLargerThanAnEmptyDiscIsReportedNotSkipped) {
  // 50000 bytes take 25 blocks, a cost of 51900, which is more than the 20000 offered below. The
  // small photo would fit, but must not be taken in its place.
  source.photos = {Photo("p/big.JPG", 50000), Photo("p/small.JPG", 10)};
  const struct {
    bool additional;
    // Without additional files the general message is enough; with them the photo is named.
    std::string message;
  } cases[] = {{false, kBurnTooSmall}, {true, "The photo \"big.JPG\" does not fit on an empty disc and was not burned."}};
  for (const auto& c : cases) {
    SetAdditional(c.additional ? std::vector<std::string>{File("x/note.txt", 10)} : std::vector<std::string>{});
    BurnDiscRun run(Cells(), std::make_unique<TableSource>(source));
    BurnFileTree tree;
    std::string message;
    EXPECT_FALSE(run.LayoutDisc(20000, BurnOptions(), tree, message));
    EXPECT_EQ(message, c.message);
    // A failed layout moves nothing forward: the run still stands at the first photo and counts no
    // disc.
    EXPECT_EQ(run.CellIndex(), 0u);
    EXPECT_EQ(run.DiscsBurned(), 0);
  }
}

TEST(BurnStatisticsMath, DiscCountsCapacityAndName) {
  EXPECT_EQ(BurnMath::CDsFor(699), 1);
  // 700 already needs a second CD, so the limit itself does not fit.
  EXPECT_EQ(BurnMath::CDsFor(700), 2);
  EXPECT_EQ(BurnMath::DVDsFor(4485.0625), 1);
  EXPECT_EQ(BurnMath::DVDsFor(4486), 2);
  // 3145728 bytes, or 1536 blocks, are held back. With fewer free blocks the answer is 0, where an
  // unsigned subtraction would wrap to a huge capacity; 1537 blocks leave one, 2048 bytes.
  EXPECT_EQ(DiscBurn::CapacityForFreeBlocks(1535), 0u);
  EXPECT_EQ(DiscBurn::CapacityForFreeBlocks(1537), 2048u);
  EXPECT_EQ(DiscBurn::CapacityForFreeBlocks(359844), 359844ull * 2048 - 3145728);

  sktest::UseVariablesEngine();
  // The name is expanded through the program's variables service, so the engine has to be in place
  // before BuildDiscName is called.
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  CSequence sequence;
  CSequence::SetSequence(&sequence, "", 1, 3);
  // The last argument decides whether the number is used up. This call only looks, so the next one
  // gives 001 again and the one after it 002. The slash becomes an underscore, as a name cannot
  // hold a folder.
  EXPECT_EQ(BuildDiscName(&KIVPrefs::GetGlobalKIVPrefs(), "Shoot/{seqn}", &sequence, false), "Shoot_001");
  EXPECT_EQ(BuildDiscName(&KIVPrefs::GetGlobalKIVPrefs(), "Shoot/{seqn}", &sequence, true), "Shoot_001");
  EXPECT_EQ(BuildDiscName(&KIVPrefs::GetGlobalKIVPrefs(), "Shoot/{seqn}", &sequence, true), "Shoot_002");
  EXPECT_EQ(BuildDiscName(&KIVPrefs::GetGlobalKIVPrefs(), "Shoot", &sequence, true), "Shoot");
  // Starting at 1, two calls used a number. The name without {seqn} used none although it was
  // allowed to, so discs do not skip numbers.
  EXPECT_EQ(CSequence::GetNumber(&sequence), 3u);
}

TEST(BurnAdditionalFilesSettingsText, RoundTripsAndForeignTextsMeanNone) {
  BurnAdditionalFilesSettings s;
  s.burnFilesToAllDiscs = 1;
  // A repeated path and characters that XML has to escape must come back unchanged and in order.
  s.paths = {"/a/b.txt", "/a/b.txt", "/c & d/<e>.pdf"};
  const std::string text = FormatAdditionalFilesSettings(s);
  const BurnAdditionalFilesSettings back = ParseAdditionalFilesSettings(text);
  EXPECT_EQ(back.burnFilesToAllDiscs, 1);
  EXPECT_EQ(back.paths, s.paths);
  // The last text has the right element under another root, so its 1 must not be taken over.
  for (const char* foreign : {"", "not xml", "<Other><BurnFilesToAllDiscs>1</BurnFilesToAllDiscs></Other>"}) {
    const BurnAdditionalFilesSettings none = ParseAdditionalFilesSettings(foreign);
    EXPECT_EQ(none.burnFilesToAllDiscs, 0) << foreign;
    EXPECT_TRUE(none.paths.empty()) << foreign;
  }
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  const std::string file = sktest::MakeTempDir("burnxml") + "/s.xml";
  sktest::WriteFile(file, text);
  // Reads the text with a parser other than the program's own. Items are numbered from zero, so
  // 00000002 is the third path; the newline at the end comes from xmllint.
  EXPECT_EQ(sktest::Run({"xmllint", "--xpath", "string(/BurnAdditionalFilesSettings/AdditionalFilesList/item_00000002)",
                         file})
                .out,
            "/c & d/<e>.pdf\n");
}

TEST(XorrisoArguments, VectorPathSpecsAndVolumeId) {
  // xorriso works through its commands in order. Patterns are switched off before the paths are
  // read, so brackets or stars in a file name are taken literally, and the as_mkisofs mode makes
  // it read "disc=source" lines. The check comes after the commit, and the printed marker before
  // it is what the progress parser recognises as the start of verifying.
  EXPECT_EQ(DiscBurn::BurnArguments("/usr/bin/xorriso", "/dev/sr0", "Shoot001", "/tmp/l", true),
            (std::vector<std::string>{"/usr/bin/xorriso", "-abort_on", "FAILURE", "-disk_pattern", "off",
                                      "-iso_rr_pattern", "off", "-pathspecs", "as_mkisofs", "-outdev", "/dev/sr0",
                                      "-volid", "Shoot001", "-joliet", "on", "-hfsplus", "on", "-path_list", "/tmp/l",
                                      "-commit", "-print", "SKARDA: verifying", "-check_media", "--"}));
  // Without verifying, nothing follows the commit.
  EXPECT_EQ(DiscBurn::BurnArguments("x", "d", "v", "l", false).back(), "-commit");
  const struct {
    const char *disc, *source, *line;
  } pathLines[] = {{"/a.jpg", "/s/a.jpg", "/a.jpg=/s/a.jpg"},
               {"/a=b.jpg", "/s/a=b.jpg", "/a\\=b.jpg=/s/a\\=b.jpg"},
               {"/a\\b", "/s/-x\\=", "/a\\\\b=/s/-x\\\\\\="}};
  // The first plain equals sign separates disc path from source path, so equals signs and
  // backslashes within either get a backslash: /a=b.jpg is written as /a\=b.jpg.
  for (const auto& p : pathLines) EXPECT_EQ(DiscBurn::PathSpec(p.disc, p.source), p.line);
  BurnFileTree tree;
  tree[""].insert(file_object_type{});
  file_object_type broken;
  // The list holds one path pair per line, so a newline in a name would split its entry in two.
  broken.name = "a\nb.jpg";
  broken.sourcePath = "/s/a";
  tree["x/"].insert(broken);
  EXPECT_FALSE(DiscBurn::WritePathList(tree, sktest::MakeTempDir("list") + "/l"));
  // A volume id holds at most 32 bytes.
  EXPECT_EQ(DiscBurn::VolumeId(std::string(40, 'a')), std::string(32, 'a'));
  // The cut at 32 would fall inside the two-byte é, so the whole character is dropped and 31 bytes
  // remain.
  EXPECT_EQ(DiscBurn::VolumeId(std::string(31, 'a') + "\xC3\xA9z"), std::string(31, 'a'));
  // For an image the address is a folder and the disc name becomes the file name, with .iso added.
  EXPECT_EQ(DiscBurn::OutputDevice({"Disc image", "stdio:/tmp/b/", true}, "Shoot 1"), "stdio:/tmp/b/Shoot 1.iso");
  EXPECT_EQ(DiscBurn::ParseMediaSpace("Media space  : 40587376s\nAfter commit : 1s"), 40587376);
  // -1 tells a missing answer apart from a disc with 0 blocks left.
  EXPECT_EQ(DiscBurn::ParseMediaSpace("no medium"), -1);
  const auto devices = DiscBurn::ParseDevices(
      "0  -dev '/dev/sr0' rwrw-- :  'HL-DT-ST' 'DVDRAM GH24NSD1'\n1  -dev '/dev/sr1' rwrw-- :  '' ''\n");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)");
  // A drive that reports neither maker nor model is still listed, with its address.
  EXPECT_EQ(devices[1].address, "/dev/sr1");

  // Without an openable drive the user reads the drives by name and what gives access.
  const std::string none = "No disc burner can be opened.";
  const std::string access = ". Adding yourself to the group \"cdrom\" and logging in again gives access.";
  const struct {
    const char* complaints;
    std::string message;
  } drives[] = {
      {"", none},
      {"libburn : NOTE : Failed to open device '/dev/sr0' : Permission denied\n",
       none + "\n\nYou have no permission to use the drive /dev/sr0" + access},
      {"libburn : NOTE : Failed to open device '/dev/sr0' : Permission denied\n"
       "libburn : NOTE : Failed to open device '/dev/sr1' : Permission denied\n"
       "libburn : NOTE : Failed to open device '/dev/sr0' : Permission denied\n",
       none + "\n\nYou have no permission to use the drives /dev/sr0 and /dev/sr1" + access},
      {"libburn : SORRY : Cannot open busy device '/dev/sr1' : Device or resource busy\n",
       none + "\n\nThe drive /dev/sr1 is in use by another program."},
      {"xorriso : FAILURE : drive not accessible\n",
       none + "\n\nA drive is there but cannot be opened" + access},
  };
  // Each drive is named once however often it is reported, and two drives change the wording to
  // the plural. A busy drive gets no advice about the group, since more rights would not free it.
  // An unrecognised complaint falls back to the general sentence.
  for (const auto& d : drives) EXPECT_EQ(DiscBurn::NoBurnerMessage(d.complaints), d.message) << d.complaints;
}

TEST(XorrisoProgress, RecordedLinesMapToStatesAndPercents) {
  using DiscBurn::BurnState;
  const struct {
    const char* line;
    BurnState state;
    const char* message;
    const char* percent;  // "" when not shown
    bool cancel;
  } lines[] = {
      {"xorriso 1.5.4 : RockRidge filesystem manipulator, libburnia project.", BurnState::kPreparing,
       "Preparing disc.", "", false},
      {"xorriso : UPDATE : Blanking  ( 12.4% done in 3 seconds )", BurnState::kErasing, "Erasing disc...", "", false},
      {"xorriso : UPDATE :  423 of 4000 MB written (fifo 100%) [buf  99%]  4.0x.", BurnState::kWriting,
       "Writing disc...", "11%", true},
      {"xorriso : UPDATE :  3980 of 4000 MB written (fifo 100%) [buf  99%]  4.0x.", BurnState::kWriting,
       "Writing disc...", "100%", true},
      {"xorriso : UPDATE : Writing:       1564s   42.4%   fifo   0%  buf  50%", BurnState::kWriting,
       "Writing disc...", "42%", true},
      {"xorriso : UPDATE : Closing track/session. Working since 12 seconds", BurnState::kFinishing,
       "Finishing disc...", "", false},
      {"SKARDA: verifying", BurnState::kVerifying, "Verifying disc...", "0%", true},
  };
  // One parser takes all the lines in turn, as in a real burn, so each line must also replace the
  // state left by the one before. Verifying starts at 0% although writing had reached 42%.
  DiscBurn::ProgressParser parser;
  for (const auto& l : lines) {
    parser.Line(l.line);
    EXPECT_EQ(parser.State(), l.state) << l.line;
    // Percentages are rounded to the nearest whole: 423 of 4000 is 10.575% and shows as 11%, 3980
    // of 4000 is 99.5% and shows as 100%.
    const DiscBurn::BurnStatusView view = DiscBurn::MapBurnStatus(parser.State(), parser.Fraction());
    EXPECT_EQ(view.message, l.message) << l.line;
    EXPECT_EQ(view.percentText, l.percent) << l.line;
    EXPECT_EQ(view.cancelEnabled, l.cancel) << l.line;
    // -1 means still running; only the end of the process sets 0 for failure or 1 for success.
    EXPECT_EQ(view.result, -1);
  }
  EXPECT_EQ(DiscBurn::MapBurnStatus(BurnState::kWriting, 0.995).percentText, "100%");
  EXPECT_EQ(DiscBurn::MapBurnStatus(BurnState::kWriting, 1.0).percentText, "100%");
  parser.Exited(false);
  EXPECT_EQ(DiscBurn::MapBurnStatus(parser.State(), parser.Fraction()).result, 0);
  // A new parser, because the first one has already ended in failure.
  DiscBurn::ProgressParser ok;
  ok.Exited(true);
  EXPECT_EQ(DiscBurn::MapBurnStatus(ok.State(), ok.Fraction()).result, 1);
}

TEST(DiscBurnerCount, ScriptedUdevEventsNeverWrap) {
  // An image folder counts as a burner by itself, so a value left in the environment would spoil
  // the checks without drives.
  unsetenv("SKARDA_BURN_IMAGE_DIR");
  // Comes before Shared, whose result is dereferenced on the next line.
  ASSERT_TRUE(DiscBurnerStatus::initializeDiscBurnerStatus());
  DiscBurnerStatus& status = *DiscBurnerStatus::Shared();
  const struct {
    const char* action;
    const char* node;
    bool burner;
    std::vector<std::string> enumerated;
    // The count is unsigned, so taking one from 0 would give 4294967295 burners.
    uint32_t count;
  } events[] = {
      {"remove", "/dev/sr0", true, {}, 0},  // a removal never seen arriving
      {"add", "/dev/sr0", true, {}, 1},     // the enumeration not caught up yet
      {"change", "/dev/sr0", true, {"/dev/sr0"}, 1},
      {"add", "/dev/sda", false, {"/dev/sr0"}, 1},
      {"add", "/dev/sr1", true, {"/dev/sr0", "/dev/sr1"}, 2},
      {"remove", "/dev/sr1", true, {"/dev/sr0", "/dev/sr1"}, 1},
      {"remove", "/dev/sr0", true, {}, 0},
      {"remove", "/dev/sr0", true, {}, 0},
  };
  for (const auto& e : events) {
    // The event itself outweighs an enumeration that lags behind: sr0 counts as soon as it is
    // added though the list is still empty, and sr1 is gone once removed though still listed. A
    // device that is no burner changes nothing.
    status.deviceEvent(e.action, e.node, e.burner, e.enumerated);
    EXPECT_EQ(status.deviceCount(), e.count) << e.action << " " << e.node;
  }
  EXPECT_FALSE(DiscBurnerStatus::systemHasBurner());
  const std::string folder = sktest::MakeTempDir("burnimg");
  setenv("SKARDA_BURN_IMAGE_DIR", folder.c_str(), 1);
  // True although the drive count is 0, as the image folder stands in for a drive.
  EXPECT_TRUE(DiscBurnerStatus::systemHasBurner());
  unsetenv("SKARDA_BURN_IMAGE_DIR");
  DiscBurnerStatus::terminateDiscBurnerStatus();
  // The question may still be asked after the shared status is gone.
  EXPECT_FALSE(DiscBurnerStatus::systemHasBurner());
  // A null stands for a property the device does not have; one property set to "1" is enough,
  // while "0" counts as not set.
  EXPECT_TRUE(DiscBurnerStatus::IsBurnerProperties(nullptr, "1", nullptr));
  EXPECT_FALSE(DiscBurnerStatus::IsBurnerProperties(nullptr, "0", nullptr));
}

TEST_F(BurnLayoutTest, ThirtyPhotosBurnedIntoAnImageReadBackByThreeReaders) {
  for (const char* program : {"xorriso", "osirrox", "isoinfo", "7z"}) SK_SKIP_WITHOUT_PROGRAM(program);
  const std::string expected = sktest::MakeTempDir("burnexpected");
  for (int i = 0; i < 30; ++i) {
    const std::string folder = i < 15 ? "card/DCIM/100CANON/" : "card/DCIM/101CANON/";
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    // Every photo has a different length, so files swapped on the disc would show up in the
    // comparison.
    source.photos.push_back(Photo(folder + name, 5000 + i));
    // Drops the ten characters of "card/DCIM/", which leaves the single folder level that the burn
    // is asked to keep.
    const std::string copy = expected + "/" + folder.substr(10) + name;
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(source.photos.back().path, copy);
  }
  const std::string images = sktest::MakeTempDir("burnout");
  BurnDiscRun run(Cells(), std::make_unique<TableSource>(source));
  std::string message;
  ASSERT_TRUE(BurnFirstDisc(run, BurnOptions{0, false, 1}, {DiscBurn::kImageDeviceName, "stdio:" + images + "/", true},
                            "Shoot 001", false, message))
      << message;
  EXPECT_FALSE(run.PhotosRemain());
  const std::string iso = images + "/Shoot 001.iso";
  ASSERT_TRUE(fs::exists(iso));
  const std::string out = images + "/out";
  // Unpacks the image so that diff can compare names and contents in both directions; a file too
  // many fails as well as one missing.
  ASSERT_EQ(sktest::Run({"osirrox", "-indev", "stdio:" + iso, "-extract", "/", out}).exitCode, 0);
  const sktest::RunResult diff = sktest::Run({"diff", "-r", out, expected});
  EXPECT_EQ(diff.exitCode, 0) << diff.out;
  // The Joliet names are a tree of their own in the image, so the comparison above does not cover
  // them.
  const std::string joliet = sktest::Run({"isoinfo", "-J", "-l", "-i", iso}).out;
  EXPECT_NE(joliet.find("Directory listing of /101CANON/"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("IMG_0029.JPG"), std::string::npos);
  const std::string listing = sktest::Run({"7z", "l", iso}).out;
  EXPECT_NE(listing.find("100CANON/IMG_0000.JPG"), std::string::npos) << listing;
  // The exact totals show that no further file or folder got onto the disc.
  EXPECT_NE(listing.find("30 files, 2 folders"), std::string::npos) << listing;
  EXPECT_NE(sktest::Run({"xorriso", "-indev", "stdio:" + iso, "-pvd_info"}).out.find("Volume Id    : Shoot 001"),
            std::string::npos);
}

TEST_F(BurnLayoutTest, AVanishedSourceMakesTheBurnFail) {
  SK_SKIP_WITHOUT_PROGRAM("xorriso");
  source.photos = {Photo("p/IMG_1.JPG", 10)};
  const std::string images = sktest::MakeTempDir("burnfail");
  BurnDiscRun run(Cells(), std::make_unique<TableSource>(source));
  BurnFileTree tree;
  std::string message;
  ASSERT_TRUE(run.LayoutDisc(1 << 20, BurnOptions(), tree, message));
  // Removed after the layout has taken it in, so the burn still starts and the loss only comes to
  // light while xorriso runs.
  fs::remove(source.photos[0].path);
  DiscBurn::Burn burn;
  ASSERT_TRUE(burn.Start(tree, {DiscBurn::kImageDeviceName, "stdio:" + images + "/", true}, "X", false));
  EXPECT_FALSE(burn.Wait(60));
  // Checks the state as well, so that a wait that merely returned false would not be enough.
  EXPECT_EQ(burn.Progress().State(), DiscBurn::BurnState::kFailed);
  // The problem text keeps xorriso's own severity word, the one at which -abort_on makes it give
  // up.
  EXPECT_NE(burn.Progress().Problem().find("FAILURE"), std::string::npos) << burn.Progress().Problem();
}

}  // namespace

// The document's one key, its default and its copy, as the program stored them before
// they were a table.
TEST(BurnAdditionalFilesSettingsTable, OneTransferredTextRowWithAnEmptyDefault) {
  using feature_settings_test::ExpectedRow;
  // The empty default reads as no additional files, since an empty text is parsed to an empty
  // list.
  feature_settings_test::ExpectRows(BurnAdditionalFilesSettingsTable(),
                                    {{"AdditionalFilesToBurnSettings", SettingKind::String, "", true}});
  feature_settings_test::ExpectTransferCopiesTheTransferredRows(BurnAdditionalFilesSettingsTable());
}
