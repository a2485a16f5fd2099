// The upload records: defaults, the anonymous password, backups of transmitted
// files, and RC4 against published vectors and pycryptodome.
#include <gtest/gtest.h>

#include <filesystem>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Records/KIVPrefs.h"
#include "TestSupport.h"
#include "Upload/FTPStructs.h"

namespace {

namespace fs = std::filesystem;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(FTPStructs, NewDestinationsHaveTheirDefaults) {
  FTPAsInfo info;
  EXPECT_EQ(info.m_connection.m_kind, -1);
  EXPECT_EQ(info.m_connection.m_port, "21");
  EXPECT_TRUE(info.m_connection.m_passive);
  EXPECT_FALSE(info.m_connection.m_anonymous);
  EXPECT_EQ(info.m_connection.m_extra, "000");
  EXPECT_EQ(info.m_jpeg_quality, 100);
  EXPECT_EQ(info.m_box_pixels, 1024);
  EXPECT_DOUBLE_EQ(info.m_box_inches, 5.0);
  EXPECT_EQ(info.m_resolution, 200);
  EXPECT_EQ(info.m_scale_percent, 100);
  EXPECT_TRUE(info.m_apply_crop);
  EXPECT_TRUE(info.m_use_raw_previews);
  EXPECT_TRUE(info.m_preserve_exif);
  EXPECT_TRUE(info.m_pixels_per_inch);
  EXPECT_FALSE(info.m_save_transmitted);
  EXPECT_EQ(info.m_stationery_record, nullptr);
  EXPECT_EQ(info.m_jpeg_max_file_size, 0);
  EXPECT_TRUE(info.m_watermark_settings.empty());
}

TEST(FTPStructs, AnonymousLoginsUseTheFixedPassword) {
  FTPConnectionInfo connection;
  connection.m_password = "kept in memory";
  EXPECT_EQ(connection.GetPassword(), "kept in memory");
  connection.m_anonymous = true;
  EXPECT_EQ(connection.GetPassword(), "anonymous@example.invalid");
}

TEST(FTPStructs, StationeryPadIsLoadedOnceAndDisposedWithTheDestination) {
  auto info = std::make_shared<FTPAsInfo>();
  info->LoadStationeryPad(&KIVPrefs::GetGlobalKIVPrefs());
  IPTCRec* first = info->m_stationery_record;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(info->LoadStationeryPad(&KIVPrefs::GetGlobalKIVPrefs()));
  EXPECT_EQ(info->m_stationery_record, first);
  info.reset();  // the sanitizer build reports a double or missing dispose
}

class SaveBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_work = sktest::MakeTempDir("work");
    m_local = m_work + "/prepared.jpg";
    sktest::WriteFile(m_local, "prepared bytes");
    m_destination = std::make_shared<FTPAsInfo>();
    m_destination->m_save_transmitted = true;
  }

  FTPFile File(const std::string& saveFolder, const std::string& remoteName) {
    return FTPFile(7, 1, m_work + "/IMG_1.jpg", m_local, saveFolder, remoteName, "/up", "", m_destination, 0, false);
  }

  std::string m_work, m_local;
  std::shared_ptr<FTPAsInfo> m_destination;
};

TEST_F(SaveBackupTest, CopiesUnderAUniqueNameAndOnlyWhenAsked) {
  const std::string folder = m_work + "/sent/2026/";
  FTPFile file = File(folder, "IMG 1.jpg");
  EXPECT_TRUE(file.m_md5_digest.empty());
  FTPFile copy = file;
  EXPECT_EQ(copy.m_destination.get(), file.m_destination.get());

  m_destination->m_save_transmitted = false;
  file.SaveBackup();
  EXPECT_FALSE(fs::exists(folder));

  m_destination->m_save_transmitted = true;
  file.SaveBackup();
  // The second copy takes the name the program's unique-name rule gives.
  std::string second = "IMG 1.jpg";
  ASSERT_TRUE(CCachedImageGetServices().GetUniqueName(folder, second));
  ASSERT_NE(second, "IMG 1.jpg");
  file.SaveBackup();
  EXPECT_EQ(sktest::ReadFile(folder + "IMG 1.jpg"), "prepared bytes");
  EXPECT_EQ(sktest::ReadFile(folder + second), "prepared bytes");
  EXPECT_EQ(sktest::ReadFile(m_local), "prepared bytes");
}

TEST_F(SaveBackupTest, NamesCannotLeaveTheFolderAndBadFoldersCopyNothing) {
  const std::string folder = m_work + "/sent/";
  File(folder, "../../escaped.jpg").SaveBackup();
  EXPECT_TRUE(fs::exists(folder + "escaped.jpg"));
  EXPECT_FALSE(fs::exists(m_work + "/../escaped.jpg"));

  File(m_local + "/below/a/file/", "x.jpg").SaveBackup();
  EXPECT_EQ(sktest::ReadFile(m_local), "prepared bytes");
}

TEST(RC4, PublishedVectors) {
  struct Vector {
    const char* key;
    size_t offset;
    const char* stream;
  };
  // RFC 6229, keystream bytes at the given offsets.
  const Vector vectors[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
      {"c109163908ebe51debb46227c6cc8b37641910833222772a", 0, "54b64e6b5a20b5e2ec84593dc7989da7"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.key);
    const std::string key = Unhex(v.key);
    RC4State state;
    RC4SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size(), state);
    // Two calls continue one keystream.
    std::string skipped(v.offset, '\0');
    RC4Crypt(skipped, state);
    std::string block(16, '\0');
    RC4Crypt(block, state);
    EXPECT_EQ(Hex(block), v.stream);
  }
}

TEST(RC4, LegacySettingsMatchPycryptodomeOverTextWithNulBytes) {
  if (sktest::Run({"/usr/bin/python3", "-c", "import Cryptodome"}).exitCode != 0) SK_MISSING("python3-pycryptodome");
  const std::string clear("host\0ftp.example.org\0user\0pw\0\0end", 33);
  const sktest::RunResult python = sktest::Run(
      {"/usr/bin/python3", "-c",
       "import sys; from Cryptodome.Cipher import ARC4; "
       "sys.stdout.write(ARC4.new(b'Un chien joue dans la ferme.').encrypt(bytes.fromhex(sys.argv[1])).hex())",
       Hex(clear)});
  ASSERT_EQ(python.exitCode, 0) << python.err;
  const std::string obscured = Unhex(python.out);
  ASSERT_EQ(obscured.size(), clear.size());
  EXPECT_EQ(RevealLegacyConnectionSetting(obscured), clear);
  // Obscuring and revealing are one operation with a fresh key schedule.
  EXPECT_EQ(RevealLegacyConnectionSetting(clear), obscured);
}

}  // namespace
