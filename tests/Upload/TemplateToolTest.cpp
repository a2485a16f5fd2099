// The templates without a window: sktool upload-template sends a folder through
// the "FTP" template to pyftpdlib on loopback, and sktool export-html writes the
// "Basic" gallery, whose pages tidy and xmllint accept, whose images all resolve
// and fit 800 pixels, and which never carries a caption's markup; a photo it cannot
// draw is left out and named, and an export that fails leaves the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "FtpTestServer.h"
#include "SecretServiceSupport.h"

namespace {

namespace fs = std::filesystem;

// The names in the folder, hidden ones too, in order; "-" when it does not exist.
std::string Listing(const std::string& folder) {
  if (!fs::exists(folder)) return "-";
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

std::string CopyPhotos(const std::string& tag, std::initializer_list<const char*> paths) {
  const std::string folder = sktest::MakeTempDir(tag) + "/photos";
  fs::create_directories(folder);
  for (const char* path : paths) {
    const std::string source = sktest::TestDataPath(path);
    if (source.empty()) return std::string();
    fs::copy_file(source, folder + "/" + fs::path(path).filename().string());
  }
  return folder;
}

TEST(TemplateToolTest, TheFTPTemplateUploadsEveryPhotoAndRefusesABadPort) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  const std::string photos = CopyPhotos("tplftp", {"jpeg/gps/FurnaceCreekInn.jpg", "jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg",
                                                   "jpeg/gps/Nikon_Coolpix_P6000_DSCN0012.jpg"});
  if (photos.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  // The template asks the keyring for the account's password: a keyring of its own.
  if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
    SK_MISSING("the program " << missing);
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  const std::string root = sktest::MakeTempDir("tplroot");
  ftptest::PyFtpServer server(root, {"--anonymous"});
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "upload-template", photos, "--template", "FTP", "--set",
                                       "ftp_server=127.0.0.1", "--set", "ftp_port=" + port, "--set",
                                       "ftp_anonymous=true"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("OK 3, SKIPPED 0, ERROR 0"), std::string::npos) << run.out << run.err;
  for (const char* name : {"FurnaceCreekInn.jpg", "Nikon_Coolpix_P6000_DSCN0010.jpg", "Nikon_Coolpix_P6000_DSCN0012.jpg"})
    EXPECT_EQ(sktest::ReadFile(root + "/" + name), sktest::ReadFile(photos + "/" + name)) << name;

  // The template's own refusal reaches the user; nothing is sent.
  const std::string empty = sktest::MakeTempDir("tplroot2");
  ftptest::PyFtpServer second(empty, {"--anonymous"});
  run = sktest::Run({sktest::SktoolPath(), "upload-template", photos, "--template", "FTP", "--set",
                     "ftp_server=127.0.0.1", "--set", "ftp_port=2x1", "--set", "ftp_anonymous=true"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("The port must be a whole number"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(empty));
  run = sktest::Run({sktest::SktoolPath(), "upload-template", photos, "--template", "NoSuch"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("No upload template named NoSuch."), std::string::npos) << run.err;
}

// An account whose password the template does not hold logs in with the one the
// keyring keeps for it: the server takes only that password.
TEST(TemplateToolTest, TheFTPTemplateLogsInWithThePasswordTheKeyringKeeps) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
    SK_MISSING("the program " << missing);
  const std::string photos = CopyPhotos("tplkey", {"jpeg/gps/FurnaceCreekInn.jpg"});
  if (photos.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  const std::string root = sktest::MakeTempDir("tplkeyroot");
  ftptest::PyFtpServer server(root, {"--user", "photographer", "--password", "kept in the keyring"});
  ASSERT_TRUE(server.ok());
  auto upload = [&] {
    return sktest::Run({sktest::SktoolPath(), "upload-template", photos, "--template", "FTP", "--set",
                        "ftp_server=127.0.0.1", "--set", "ftp_port=" + std::to_string(server.port()), "--set",
                        "ftp_username=photographer"});
  };
  // Nothing kept yet: the server refuses the login, nothing lands.
  sktest::RunResult run = upload();
  EXPECT_EQ(run.out.find("OK 1,"), std::string::npos) << run.out << run.err;
  EXPECT_TRUE(fs::is_empty(root));
  // As the upload dialog stores it, under the template and the account's name.
  const sktest::RunResult stored = sktest::Run(
      {"secret-tool", "store", "--label=FTP", "xdg:schema", "org.skarda.TemplatePassword", "template", "FTP",
       "connection", "photographer@127.0.0.1"},
      "kept in the keyring");
  ASSERT_EQ(stored.exitCode, 0) << stored.err;
  run = upload();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("OK 1, SKIPPED 0, ERROR 0"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(sktest::ReadFile(root + "/FurnaceCreekInn.jpg"), sktest::ReadFile(photos + "/FurnaceCreekInn.jpg"));
}

TEST(TemplateToolTest, TheBasicGalleryIsValidHTMLWithEscapedCaptionsAndScaledImages) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  SK_SKIP_WITHOUT_PROGRAM("tidy");
  // In name order: a large camera photo, a small one, an 8 x 8 one (never enlarged).
  const std::string photos =
      CopyPhotos("tplgal", {"jpeg/exif/Canon_PowerShot_A85.jpg", "jpeg/gps/FurnaceCreekInn.jpg", "jpeg/iptc/IPTC.jpg"});
  if (photos.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=<script>x</script> \"q\" & 'a'",
                         photos + "/IPTC.jpg"})
                .exitCode,
            0);
  const std::string out = sktest::MakeTempDir("tplout") + "/gallery";
  sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "export-html", photos, out, "--template", "Basic", "--set",
                                       "per_page=1", "--set", "title=A <b> & \"gallery\""});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_TRUE(fs::exists(out + "/index.html"));
  ASSERT_TRUE(fs::exists(out + "/index3.html"));

  std::set<std::string> pages, images;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".html") pages.insert(name);
    if (entry.path().extension() == ".jpg") images.insert(name);
  }
  EXPECT_EQ(pages.size(), 6u);  // three index pages, three photo pages
  EXPECT_EQ(images.size(), 6u);
  bool captionShown = false;
  const std::regex source("(?:src|href)=\"([^\"]+)\"");
  for (const std::string& page : pages) {
    const std::string html = sktest::ReadFile(out + "/" + page);
    EXPECT_EQ(html.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << page;
    captionShown |= html.find("&lt;script&gt;x&lt;/script&gt; &quot;q&quot; &amp; &#39;a&#39;") != std::string::npos;
    for (std::sregex_iterator it(html.begin(), html.end(), source), end; it != end; ++it)
      EXPECT_TRUE(fs::exists(out + "/" + (*it)[1].str())) << page << " links " << (*it)[1];
    const sktest::RunResult lint = sktest::Run({"xmllint", "--html", "--noout", out + "/" + page});
    EXPECT_EQ(lint.exitCode, 0) << page << lint.err;
    EXPECT_TRUE(lint.err.empty()) << page << lint.err;
    const sktest::RunResult tidy = sktest::Run({"tidy", "-q", "-e", out + "/" + page});
    EXPECT_EQ(tidy.exitCode, 0) << page << tidy.err;
  }
  EXPECT_TRUE(captionShown);
  auto longest = [](const std::string& path) {
    const sktest::RunResult size = sktest::Run({"identify", "-format", "%w %h", path});
    int w = 0, h = 0;
    return std::sscanf(size.out.c_str(), "%d %d", &w, &h) == 2 ? std::max(w, h) : -1;
  };
  const char* sources[] = {"Canon_PowerShot_A85.jpg", "FurnaceCreekInn.jpg", "IPTC.jpg"};
  for (int i = 0; i < 3; ++i) {
    const int original = longest(photos + "/" + sources[i]);
    ASSERT_GT(original, 0) << sources[i];
    char image[32], thumb[32];
    std::snprintf(image, sizeof image, "image%04d.jpg", i + 1);
    std::snprintf(thumb, sizeof thumb, "thumb%04d.jpg", i + 1);
    EXPECT_EQ(longest(out + "/" + image), std::min(original, 800)) << sources[i];
    EXPECT_EQ(longest(out + "/" + thumb), std::min(original, 160)) << sources[i];
  }
  EXPECT_GT(longest(photos + "/Canon_PowerShot_A85.jpg"), 800);

  // A setting the template refuses: the text, and exit 1.
  run = sktest::Run({sktest::SktoolPath(), "export-html", photos, out + "2", "--template", "Basic", "--set",
                     "image_size=big"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("The image size must be a whole number"), std::string::npos) << run.err;
}

// A raw the program cannot read between two JPEGs: the gallery holds the two, every
// link of its pages resolves, and the run names the raw and why at its end.
TEST(TemplateToolTest, TheBasicGallerySkipsAPhotoItCannotDrawAndNamesIt) {
  const std::string photos = CopyPhotos("tplskip", {"jpeg/exif/Canon_PowerShot_A85.jpg", "testdata2/damaged/raf_header_only.raf",
                                                    "jpeg/iptc/IPTC.jpg"});
  if (photos.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string out = sktest::MakeTempDir("tplskipout") + "/gallery";
  const sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "export-html", photos, out, "--template", "Basic"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("1 of 3 photos could not be put in the gallery:\nraf_header_only.raf: the program cannot read "
                         "this file."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Listing(out),
            "image0001.jpg image0002.jpg index.html photo0001.html photo0002.html thumb0001.jpg thumb0002.jpg");
  const std::string index = sktest::ReadFile(out + "/index.html");
  EXPECT_NE(index.find("Canon_PowerShot_A85.jpg"), std::string::npos);
  EXPECT_NE(index.find("IPTC.jpg"), std::string::npos);
  EXPECT_EQ(index.find("raf_header_only"), std::string::npos);
  const std::regex source("(?:src|href)=\"([^\"]+)\"");
  for (const char* page : {"index.html", "photo0001.html", "photo0002.html"}) {
    const std::string html = sktest::ReadFile(out + "/" + page);
    for (std::sregex_iterator it(html.begin(), html.end(), source), end; it != end; ++it)
      EXPECT_TRUE(fs::exists(out + "/" + (*it)[1].str())) << page << " links " << (*it)[1];
  }
}

// An export that cannot finish leaves the folder as it found it: none of the photos
// can be drawn (into a new folder, into one holding a file of the user's), or the
// index page cannot be put in place (a folder of that name is in the way).
TEST(TemplateToolTest, AFailedBasicGalleryLeavesNothingBehind) {
  const std::string unreadable = CopyPhotos("tplfail", {"testdata2/damaged/raf_header_only.raf"});
  const std::string good = CopyPhotos("tplfailgood", {"jpeg/exif/Canon_PowerShot_A85.jpg", "jpeg/iptc/IPTC.jpg"});
  if (unreadable.empty() || good.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const struct Case {
    const char* what;
    const std::string& photos;
    std::vector<std::string> before;  // files, or folders ending in "/", made first
    const char* error;
    const char* left;
  } cases[] = {
      {"a new folder", unreadable, {}, "the photo could not be drawn: raf_header_only.raf: the program cannot read", "-"},
      {"a folder of the user's", unreadable, {"keep.txt"}, "the photo could not be drawn: raf_header_only.raf", "keep.txt"},
      {"an index page in the way", good, {"index.html/", "index.html/mine.txt"}, "index.html could not be written",
       "index.html index.html/mine.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = sktest::MakeTempDir("tplfailout") + "/gallery";
    for (const std::string& name : c.before) {
      fs::create_directories(out + "/" + fs::path(name).parent_path().string());
      if (name.back() == '/') fs::create_directories(out + "/" + name);
      else sktest::WriteFile(out + "/" + name, "the user's");
    }
    const sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "export-html", c.photos, out, "--template", "Basic"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(Listing(out), c.left);
    if (fs::exists(out + "/keep.txt")) EXPECT_EQ(sktest::ReadFile(out + "/keep.txt"), "the user's");
  }
}

}  // namespace
