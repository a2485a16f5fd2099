// The image library reaches the format modules only through what they register at a
// program's start: without it the library refuses to start and its JPEG calls answer
// as for an unsupported file, writing nothing; with it the same calls reach the JPEG
// module's codec.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVFormatCalls.h"
#include "Records/KIVRegistry.h"
#include "TestSupport.h"

// Fontconfig keeps its caches (the error tile's text) until exit.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Puts the modules back as the test program's start had them, whatever a case did.
struct ModulesBack {
  ~ModulesBack() {
    KIVSetRegistrationFunctions(nullptr, 0);
    KIVRegisterFormatModules();
    KIVInit();
  }
};

TEST(FormatCalls, WithoutTheModulesTheLibraryRefusesToStartAndWritesNothing) {
  ModulesBack back;
  KIVSetFormatCalls(KIVFormatCalls{});
  EXPECT_EQ(KIVInit(), kKIVBadArgument);
  EXPECT_EQ(KIVGetPluginCount(), 0);
  const std::string path = sktest::MakeTempDir("unregistered") + "/a.jpg";
  KIVMacBitmap bitmap(40, 20, 32, 0u);
  EXPECT_EQ(bitmap.SaveJPEG(path.c_str(), 80, 0, false, false, false), kKIVUnsupportedFile);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FormatCalls, RegisteredTheLibraryStartsEveryModuleAndReachesTheCodec) {
  KIVRegisterFormatModules();
  KIVRegisterFormatModules();  // a second call changes nothing
  ASSERT_EQ(KIVInit(), 0);
  EXPECT_EQ(KIVGetPluginCount(), kKIVModuleCount);
  const std::string path = sktest::MakeTempDir("registered") + "/a.jpg";
  KIVMacBitmap bitmap(40, 20, 32, 0u);
  ASSERT_EQ(bitmap.SaveJPEG(path.c_str(), 80, 0, false, false, false), kKIVOK);
  int status = -1;
  std::unique_ptr<KIVMacBitmap> read(KIVMacLoadJPEGFile(path.c_str(), 40, 0, &status));
  EXPECT_EQ(status, kKIVOK);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->width, 40);
  EXPECT_EQ(read->height, 20);
}

// The bitmap loaders and writers reach the codec through the JPEG module's own
// procedures: a registry without that module reads and writes no JPEG file.
TEST(FormatCalls, WithoutTheJPEGModuleNoBitmapIsReadOrWritten) {
  ModulesBack back;
  const std::string dir = sktest::MakeTempDir("nojpegmodule");
  const std::string existing = dir + "/a.jpg";
  KIVMacBitmap bitmap(40, 20, 32, 0u);
  ASSERT_EQ(bitmap.SaveJPEG(existing.c_str(), 80, 0, false, false, false), kKIVOK);

  const KIVPluginRegisterFn tiffOnly[] = {KIVTIFFPluginInit};
  KIVSetRegistrationFunctions(tiffOnly, 1);
  ASSERT_EQ(KIVInit(), kKIVOK);
  ASSERT_EQ(KIVGetPluginCount(), 1);
  const std::string path = dir + "/b.jpg";
  EXPECT_EQ(bitmap.SaveJPEG(path.c_str(), 80, 0, false, false, false), kKIVUnsupportedFile);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The loader answers with its error tile, not the photo.
  int status = -1;
  std::unique_ptr<KIVMacBitmap> read(KIVMacLoadJPEGFile(existing.c_str(), 40, 0, &status));
  EXPECT_EQ(status, kKIVUnsupportedFile);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->flags & kKIVBitmapIsErrorTile);
}

// The bitmap codec serves a program before the library starts, as the modules'
// registration gives it; without a registration it reads and writes nothing.
TEST(FormatCalls, BeforeTheLibraryStartsTheCodecIsTheRegisteredModules) {
  ModulesBack back;
  const std::string dir = sktest::MakeTempDir("beforestart");
  KIVMacBitmap bitmap(40, 20, 32, 0u);
  KIVSetFormatCalls(KIVFormatCalls{});
  ASSERT_NE(KIVInit(), kKIVOK);  // an empty registry, as before a program's KIVInit
  ASSERT_EQ(KIVGetPluginCount(), 0);
  KIVRegisterFormatModules();
  const std::string path = dir + "/a.jpg";
  ASSERT_EQ(bitmap.SaveJPEG(path.c_str(), 80, 0, false, false, false), kKIVOK);
  int status = -1;
  std::unique_ptr<KIVMacBitmap> read(KIVMacLoadJPEGFile(path.c_str(), 40, 0, &status));
  EXPECT_EQ(status, kKIVOK);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->flags & kKIVBitmapIsErrorTile);
  EXPECT_EQ(read->width, 40);
}

}  // namespace
