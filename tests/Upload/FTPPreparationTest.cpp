// The upload preparation over a real document: which photos are converted, the
// session folders, attachments, unidentifiable copies, the error texts, and a
// kickoff without cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/CSKDocCacheOneDocument.h"
#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "FtpTestServer.h"
#include "KIV/KIV.h"
#include "KIV/KIVStatusText.h"
#include "ReadEncodingSupport.h"
#include "Records/KIVImageInfo.h"
#include "Output/CopyFile.h"
#include "ProgramServiceOverride.h"
#include "Settings/SettingsStore.h"
#include "TestSupport.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace {

namespace fs = std::filesystem;

// Copies plain files, and with option1 the sound file of the same base name.
class PlainCopies : public CCachedImageServices {
 public:
  bool FileCopyEx(KIVPrefs*, const CCachedImageCopyRequest& request, std::string& newName) override {
    if (failing) return false;  // as a full disk answers
    // An empty newName is filled in with the source's own file name, so the caller gets back the
    // name that was used; a name passed in is kept.
    if (newName.empty()) newName = PathUtils::GetLastPathComponent(request.sourcePath);
    if (!DiskUtils::FileCopyWithAttrs(request.sourcePath, PathUtils::AppendPathComponent(request.destinationFolder, newName)))
      return false;
    // The sound is looked up beside the source but named after the copy: beach.jpg copied as x.jpg
    // takes beach.wav along as x.wav. A photo without a sound still counts as a successful copy.
    const std::string sound = PathUtils::RemoveExtension(request.sourcePath) + ".wav";
    if (request.option1 && fs::exists(sound))
      DiskUtils::FileCopyWithAttrs(sound, PathUtils::AppendPathComponent(request.destinationFolder,
                                                                         PathUtils::RemoveExtension(newName) + ".wav"));
    return true;
  }
  bool failing = false;
};

// Builds a complete WAV file in memory: a 44-byte header and 400 zero bytes, which is 200 silent
// samples or 25 ms at 8000 Hz. The integers are appended in the machine's own byte order, which is
// the order RIFF wants on a little-endian machine.
std::string Wav() {
  std::string data(400, '\0');
  std::string wav = "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 36 remaining header bytes + 400 data
  // bytes = 436, for a file of 444.
  const uint32_t riff = 36 + static_cast<uint32_t>(data.size());
  wav.append(reinterpret_cast<const char*>(&riff), 4);
  wav += "WAVEfmt ";
  // The size of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16. Their order is
  // fixed by the format, so the appends must not be rearranged.
  const uint32_t fmtSize = 16;
  const uint16_t pcm = 1, channels = 1, bits = 16, align = 2;
  // The byte rate has to agree with the other fields: 8000 samples * 1 channel * 2 bytes = 16000.
  const uint32_t rate = 8000, byteRate = 16000;
  wav.append(reinterpret_cast<const char*>(&fmtSize), 4);
  wav.append(reinterpret_cast<const char*>(&pcm), 2);
  wav.append(reinterpret_cast<const char*>(&channels), 2);
  wav.append(reinterpret_cast<const char*>(&rate), 4);
  wav.append(reinterpret_cast<const char*>(&byteRate), 4);
  wav.append(reinterpret_cast<const char*>(&align), 2);
  wav.append(reinterpret_cast<const char*>(&bits), 2);
  wav += "data";
  const uint32_t dataSize = static_cast<uint32_t>(data.size());
  wav.append(reinterpret_cast<const char*>(&dataSize), 4);
  return wav + data;
}

// Checks the static rules without a document or a queue. Processing type 0 leaves a TIFF alone,
// type 1 converts even a JPEG, and type 6 converts a TIFF but lets a JPEG through.
TEST(FTPPreparationRules, ConversionDecisionsAndTexts) {
  KIVImageInfoRec description;
  const uint32_t tiff = kKIVTIFFType, jpeg = kKIVJPEGType, proxy = kKIVProxyType;
  EXPECT_FALSE(CFTPAsDialog::NeedsConversion(0, tiff, &description));
  EXPECT_TRUE(CFTPAsDialog::NeedsConversion(1, jpeg, &description));
  EXPECT_TRUE(CFTPAsDialog::NeedsConversion(3, proxy, &description));
  EXPECT_TRUE(CFTPAsDialog::NeedsConversion(6, tiff, &description));
  EXPECT_FALSE(CFTPAsDialog::NeedsConversion(6, jpeg, &description));
  // For type 6 a missing description does not force a conversion of a proxy, unlike type 2 below,
  // where null leads to one.
  EXPECT_FALSE(CFTPAsDialog::NeedsConversion(6, proxy, nullptr));
  EXPECT_TRUE(CFTPAsDialog::NeedsConversion(2, jpeg, nullptr));  // no information: convert
  EXPECT_FALSE(CFTPAsDialog::NeedsConversion(7, tiff, &description));

  // Codes 6 and 7 share one text, since the user can do the same about both. Code 3 has no text of
  // its own and shows the fallback.
  const std::pair<int, const char*> messages[] = {
      {4, "There was an error while getting metadata for a file."},
      {6, "There was an error while saving to the upload cache.  Please check your available disk space."},
      {7, "There was an error while saving to the upload cache.  Please check your available disk space."},
      {10, "There was an error while building the upload cache directory structure.  Please check your available disk "
           "space."},
      {3, "An unknown error has occurred."},
  };
  for (const auto& [code, text] : messages) EXPECT_EQ(CFTPAsDialog::ErrorMessage(code), text);

  // A ".." is replaced by "-" where it is a whole path component, so the remote path cannot climb
  // out of its folder. "..b" is an ordinary name and stays, a ".." at the very end is replaced
  // too, and leading and trailing slashes survive.
  EXPECT_EQ(CFTPAsDialog::SanitizeRemoteFolder("/photos/../../etc"), "/photos/-/-/etc");
  EXPECT_EQ(CFTPAsDialog::SanitizeRemoteFolder("a/..b/.."), "a/..b/-");
  EXPECT_EQ(CFTPAsDialog::SanitizeRemoteFolder("/web/2026/"), "/web/2026/");
}

TEST(FTPPreparationRules, TwoKickoffsInOneTickGetTheirOwnSessionFolders) {
  // The cache path carries a trailing slash because the folders below it are appended without a
  // separator, as the prefix check further down does.
  SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache") + "/");
  const std::string first = CFTPAsDialog::MakeSessionFolderPath();
  const std::string second = CFTPAsDialog::MakeSessionFolderPath();
  EXPECT_NE(first, second);
  // Finding the text at position 0 with rfind limited to 0 is a prefix test that does not search
  // the rest of the string.
  EXPECT_EQ(first.rfind(SKLibUtils::GetDiskCachePath() + "cache/ftp/FTPSession_", 0), 0u) << first;
  // Reads the number after the last underscore. The path ends in a slash, which is cut off first:
  // a folder ending in "_12/" gives 12.
  const auto counter = [](const std::string& path) {
    const std::string name = path.substr(0, path.size() - 1);
    return std::stoul(name.substr(name.rfind('_') + 1));
  };
  // The counter is what separates two folders made at the same moment, so it has to move on with
  // each call whatever the clock says.
  EXPECT_EQ(counter(second), counter(first) + 1);
  EXPECT_EQ(first.back(), '/');
}

// Gives each test a fresh cache folder, a fresh photo folder and a copier that can be told to
// fail. A test first puts its photos into m_folder, then calls Open(), then runs the worker
// through Prepare() or the whole kickoff through PrepareAndQueueFiles().
class FTPPreparationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    // The services are registered by address and m_copies dies with the fixture, so TearDown has
    // to unregister them.
    CCachedImageSetServices(&m_copies);
    m_cache = sktest::MakeTempDir("cache") + "/";
    SKLibUtils::SetDiskCachePath(m_cache);
    m_folder = sktest::MakeTempDir("photos") + "/";
    // The cache path and the document list are set before the first GetCache() call, so the cache
    // does not start out with those of an earlier test.
    SKCacheSetDocuments(&m_documents);
    SKCache::GetCache();
    m_info = std::make_shared<FTPAsInfo>();
    m_info->m_connection.m_kind = 0;
    // The tests expect this path again as the destination folder of the prepared files.
    m_info->m_upload_path = "web";
  }
  void TearDown() override {
    // Queues go first: their transfers may still be using the session files and the services that
    // the next steps take away.
    FileTransferQueue::TerminateAllQueues();
    // A plain file is found here after the test that blocks the work folder. A real folder fails
    // the check and is left alone.
    if (fs::is_regular_file(CFTPAsDialog::UploadWorkFolder())) fs::remove(CFTPAsDialog::UploadWorkFolder());
    // The list holds a bare pointer to the document, so it is cleared before the document is
    // destroyed. The cache is shut down while the list itself is still registered.
    m_documents.doc = nullptr;
    m_doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
    CCachedImageSetServices(nullptr);
  }

  // Opens m_folder as the document and makes it visible to the cache through m_documents. If the
  // path is refused, m_documents keeps its old pointer and the test should stop, which is why
  // callers wrap this in ASSERT_TRUE.
  bool Open() {
    m_doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!m_doc->SetDocumentPath(m_folder)) return false;
    m_documents.doc = m_doc.get();
    return true;
  }

  // Runs the preparation alone, by calling the worker directly on the test's thread, so the file
  // list can be read as soon as the call returns. The worker fills the local options through a
  // pointer; the list is copied out before they go away.
  std::vector<FTPAsFileEntry> Prepare(int type, bool sendWav) {
    FTPAsOptions options;
    options.m_processing_type = type;
    options.m_send_wav_files = sendWav;
    std::vector<uint32_t> cells = m_doc->GetDocumentIDs();
    // Sorting by name lets the tests address results by index without relying on the order of the
    // document's IDs.
    std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return m_doc->ItemName(a) < m_doc->ItemName(b); });
    FTPAsThread worker(m_doc.get(), cells, &options, m_info, KIVPrefs::GetGlobalKIVPrefs());
    worker();
    return options.m_files;
  }

  PlainCopies m_copies;
  CSKDocCacheOneDocument m_documents;
  std::unique_ptr<CSKDoc> m_doc;
  std::string m_cache, m_folder;
  std::shared_ptr<FTPAsInfo> m_info;
};

TEST_F(FTPPreparationTest, APhotoWithASoundNoteIsListedWithTheSoundAsAnAttachment) {
  const std::string jpeg = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  if (jpeg.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  fs::copy_file(jpeg, m_folder + "beach.jpg");
  // The base name must match the photo's, as that is how PlainCopies finds the sound.
  sktest::WriteFile(m_folder + "beach.wav", Wav());
  ASSERT_TRUE(Open());
  const std::vector<FTPAsFileEntry> files = Prepare(0, true);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].m_name, "beach.jpg");
  // 0xFFFFFFFF marks an entry without a document item. The photo has a real ID, while the sound
  // below carries the marker and is sent as it is.
  EXPECT_NE(files[0].m_item_id, 0xFFFFFFFFu);
  EXPECT_FALSE(files[0].m_send_as_is);
  EXPECT_NE(files[0].m_metadata_text.find("John Doe"), std::string::npos);
  EXPECT_EQ(files[0].m_destination_folder, "web");
  EXPECT_EQ(files[1].m_name, "beach.wav");
  EXPECT_EQ(files[1].m_item_id, 0xFFFFFFFFu);
  EXPECT_TRUE(files[1].m_send_as_is);
  EXPECT_EQ(files[1].m_destination_folder, "web");
  // The sound must really be on disk in the session folder, not merely listed.
  EXPECT_TRUE(fs::exists(files[1].m_session_path));
  EXPECT_EQ(files[0].m_session_path.rfind(CFTPAsDialog::UploadWorkFolder() + "/FTPSession_", 0), 0u) << files[0].m_session_path;
  EXPECT_EQ(PathUtils::AddTrailingSlash(files[0].m_original_folder), m_folder);
}

// A file that cannot be identified does not stop the preparation: AddPreparedFile() still returns
// true, and the failure is kept as the error text of that one entry.
TEST_F(FTPPreparationTest, ACopyTheLibraryCannotIdentifyIsListedAsFailed) {
  const std::string session = CFTPAsDialog::MakeSessionFolderPath();
  // MakeSessionFolderPath() is followed by an explicit creation, because the file below needs an
  // existing folder.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(session));
  // An empty file has a photo's extension but no content to identify.
  sktest::WriteFile(session + "odd.jpg", "");
  FTPAsOptions options;
  ASSERT_TRUE(Open());
  FTPAsThread worker(m_doc.get(), {}, &options, m_info, KIVPrefs::GetGlobalKIVPrefs());
  EXPECT_TRUE(worker.AddPreparedFile("/photos", session + "odd.jpg", 3, 1, nullptr, 0, false));
  ASSERT_EQ(options.m_files.size(), 1u);
  EXPECT_EQ(options.m_files[0].m_error_text, "The prepared file could not be identified.");
}

TEST_F(FTPPreparationTest, NoCellsMakeASessionFolderAndQueueNothing) {
  ASSERT_TRUE(Open());
  FTPAsOptions options;
  // An empty cell list is a success, so the result is 0 and not an error code, although there is
  // nothing to queue.
  EXPECT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(), {}, options, m_info), 0);
  EXPECT_TRUE(options.m_files.empty());
  EXPECT_TRUE(FileTransferQueue::RegisteredQueues().empty());
  EXPECT_TRUE(fs::exists(CFTPAsDialog::UploadWorkFolder()));
  // With no queue registered nothing needs the session folders, and the cleanup takes away the
  // whole work folder.
  CFTPAsDialog::CleanupLeftoverFiles();
  EXPECT_FALSE(fs::exists(CFTPAsDialog::UploadWorkFolder()));
}

TEST_F(FTPPreparationTest, AFolderThatCannotBeMadeStopsTheKickoffWithCodeTen) {
  const std::string jpeg = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
  if (jpeg.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  fs::copy_file(jpeg, m_folder + "a.jpg");
  ASSERT_TRUE(Open());
  // A file where the upload work folder should be.
  CFTPAsDialog::CleanupLeftoverFiles();
  // The parent has to exist before the blocking file can be written, and the cleanup before it
  // made sure that no folder holds the name.
  fs::create_directories(PathUtils::GetParentPath(CFTPAsDialog::UploadWorkFolder()));
  // A plain file in the path blocks folder creation for root too, which removed write permissions
  // would not do.
  sktest::WriteFile(CFTPAsDialog::UploadWorkFolder(), "in the way");
  FTPAsOptions options;
  EXPECT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(), m_doc->GetDocumentIDs(),
                                               options, m_info),
            10);
  EXPECT_TRUE(FileTransferQueue::RegisteredQueues().empty());
}

TEST_F(FTPPreparationTest, ACopyThatCannotBeWrittenStopsTheKickoffWithItsCodeAndQueuesNothing) {
  const std::string jpeg = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
  if (jpeg.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  fs::copy_file(jpeg, m_folder + "a.jpg");
  ASSERT_TRUE(Open());
  // Set after Open(), so the failure hits the copies of the kickoff.
  m_copies.failing = true;
  // Originals as they are (6) and converted copies (7) both fail on a full cache disk.
  const struct {
    int type, code;
  } cases[] = {{0, 6}, {1, 7}};
  for (const auto& c : cases) {
    // Fresh options for each case, so the empty list checked below cannot be left over from the
    // pass before.
    FTPAsOptions options;
    options.m_processing_type = c.type;
    EXPECT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(),
                                                 m_doc->GetDocumentIDs(), options, m_info),
              c.code)
        << "type " << c.type;
    EXPECT_TRUE(options.m_files.empty()) << "type " << c.type;
    EXPECT_TRUE(FileTransferQueue::RegisteredQueues().empty()) << "type " << c.type;
  }
  EXPECT_EQ(CFTPAsDialog::ErrorMessage(6), CFTPAsDialog::ErrorMessage(7));
  EXPECT_NE(CFTPAsDialog::ErrorMessage(7).find("available disk space"), std::string::npos);
}

// The kickoff reads the photos with the image-library snapshot of the store it is
// given: a caption of Latin-1 bytes without a marked encoding reaches the metadata
// text in that snapshot's encoding, whatever the current store's says.
TEST_F(FTPPreparationTest, TheKickoffReadsThePhotosWithTheStoreItIsGiven) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // One photo for each pass of the loop, so that nothing read in the first pass can answer for the
  // second.
  for (const char* name : {"a.jpg", "b.jpg"}) fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), m_folder + name);
  // The captions come after the document has read the photos: it keeps none read
  // with the current store's settings.
  ASSERT_TRUE(Open());
  for (const char* name : {"a.jpg", "b.jpg"}) ASSERT_TRUE(sktest::WriteLatin1Caption(m_folder + name));
  std::vector<uint32_t> cells = m_doc->GetDocumentIDs();
  // After sorting, cells[0] is a.jpg and cells[1] is b.jpg.
  std::sort(cells.begin(), cells.end(),
            [&](uint32_t a, uint32_t b) { return m_doc->ItemName(a) < m_doc->ItemName(b); });
  // Nothing listens there: the queued copy fails at once.
  m_info->m_connection.m_host = "127.0.0.1";
  m_info->m_connection.m_port = "1";
  sktest::ReadEncodingStores stores;
  for (size_t i = 0; i < 2; ++i) {
    const sktest::ReadEncodingCase& c = stores.Read(i);
    FTPAsOptions options;
    // The kickoff gets stores.own while a different store is current; the caption comes out right
    // only if the given one is used for reading.
    ASSERT_EQ(CFTPAsDialog::PrepareAndQueueFiles(stores.own, nullptr, m_doc.get(), {cells[i]}, options, m_info), 0);
    ASSERT_EQ(options.m_files.size(), 1u);
    EXPECT_NE(options.m_files[0].m_metadata_text.find(c.caption), std::string::npos)
        << c.own << "\n"
        << options.m_files[0].m_metadata_text;
    // The kickoff must not switch the current store's encoding to get its result.
    EXPECT_EQ(stores.current.iptcReadEncoding, c.current);
  }
}

TEST_F(FTPPreparationTest, ARawPhotoIsSentAsAJPEGOfItsEmbeddedPreview) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  const std::string raw = sktest::TestDataPath("raw/sony/Sony_SLT-A55V_truncated.arw");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  fs::copy_file(raw, m_folder + "DSC01234.ARW");
  ASSERT_TRUE(Open());
  // The program's own copier: the converted copy starts from the photo's full path.
  CCachedImageSetServices(&GetCopyFileServices());
  // The server's root is a local folder, so what arrives can be inspected as ordinary files.
  const std::string root = sktest::MakeTempDir("root");
  ftptest::PyFtpServer server(root);
  ASSERT_TRUE(server.ok());
  m_info->m_connection.m_host = "127.0.0.1";
  m_info->m_connection.m_port = std::to_string(server.port());
  m_info->m_connection.m_user = "u";
  m_info->m_connection.m_password = "secret";
  // With an empty upload path the file lands directly in the root, where the non-recursive listing
  // below finds it.
  m_info->m_upload_path = "";
  m_info->m_processing_type = 1;
  m_info->m_preserve_exif = false;
  m_info->m_log_type = "FTP";
  FTPAsOptions options;
  // Type 1 converts whatever the source type is, which a raw photo needs to arrive as a JPEG.
  options.m_processing_type = 1;
  ASSERT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(), m_doc->GetDocumentIDs(),
                                               options, m_info),
            0);
  ASSERT_EQ(options.m_files.size(), 1u);
  EXPECT_EQ(options.m_files[0].m_error_text, "");
  // The kickoff returns before the transfer is over, so the counts and the folder can be checked
  // only after the queue has run dry.
  EXPECT_TRUE(sktest::WaitUntil([] { return !FileTransferQueue::AnyTransfersPending(); }, 60));
  int ok = 0, skipped = 0, errors = 0;
  ASSERT_EQ(FileTransferQueue::RegisteredQueues().size(), 1u);
  FileTransferQueue::RegisteredQueues()[0]->GetLogCounts(ok, skipped, errors);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(errors, 0);
  std::vector<std::string> sent;
  for (const auto& entry : fs::directory_iterator(root)) sent.push_back(entry.path().string());
  ASSERT_EQ(sent.size(), 1u);
  // The upload keeps the photo's base name; its new format is checked from the content below, not
  // from the extension.
  EXPECT_EQ(PathUtils::RemoveExtension(PathUtils::GetLastPathComponent(sent[0])), "DSC01234");
  // The pixel size shows that the picture came from the embedded preview. The format string has no
  // newline, so the output can be compared exactly.
  EXPECT_EQ(sktest::Run({"identify", "-format", "%m %wx%h", sent[0]}).out, "JPEG 1616x1080");
}

}  // namespace
