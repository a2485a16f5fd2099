// The image library reaches the format modules only through the table they register
// at a program's start: without it the library refuses to start and its JPEG calls
// answer as for an unsupported file, writing nothing; with it the same calls reach
// the JPEG codec.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/Records/KIVFormatCalls.h"
#include "KIV/Records/KIVRegistry.h"
#include "TestSupport.h"

namespace {

// Puts the modules back as the test program's start had them, whatever a case did.
struct ModulesBack {
  ~ModulesBack() {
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

}  // namespace
