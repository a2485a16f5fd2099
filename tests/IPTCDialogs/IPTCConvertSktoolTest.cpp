// sktool iptc-convert on photos exiftool writes: the IIM text is re-encoded and
// marked, and the XMP packet follows only the fields whose text the conversion
// changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

sktest::RunResult Tool(std::vector<std::string> args) {
  args.insert(args.begin(), sktest::SktoolPath());
  return sktest::Run(args);
}

std::string Exiftool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"exiftool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv).out;
}

// The packet's properties as exiftool lists them, without the program's own (which
// every save keeps up to date).
std::string PacketProperties(const std::string& photo) {
  std::string kept, line;
  const std::string all = Exiftool({"-a", "-G1", "-s", "-XMP:all", photo});
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\n', at);
    line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("[XMP-skarda]", 0) != 0) kept += line + "\n";
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return kept;
}

// Latin-1 text in an unmarked IIM block beside an XMP packet that holds a headline
// only: the conversion reads the same text the program showed, so the packet has
// nothing to follow; no XMP copy of the IIM fields is added, the serialiser stays.
TEST(IPTCConvertSktool, ThePacketKeepsItsBytesWhereNoTextChanges) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const std::string photo = sktest::MakeTempDir("convert") + "/latin.jpg";
  ASSERT_EQ(sktest::Run({"convert", "-size", "16x16", "xc:gray", photo}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=Latin", "-IPTC:City=Z\xC3\xBCrich",
                         "-IPTC:Keywords=alpha", "-IPTC:Keywords=beta", "-XMP-photoshop:Headline=Harbour", photo})
                .exitCode,
            0);
  ASSERT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "");
  const std::string packet = PacketProperties(photo);
  ASSERT_NE(packet.find("Harbour"), std::string::npos) << packet;

  const sktest::RunResult r = Tool({"iptc-convert", "--from", "CP1252", "--to", "UTF-8", photo});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("converted"), std::string::npos) << r.out;

  EXPECT_EQ(Exiftool({"-s3", "-IPTC:City", photo}), "Z\xC3\xBCrich\n");
  EXPECT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "UTF8\n");
  EXPECT_EQ(Exiftool({"-s3", "-IPTC:Keywords", photo}), "alpha, beta\n");
  EXPECT_EQ(PacketProperties(photo), packet);
}

}  // namespace
