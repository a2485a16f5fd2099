// Mask then Unmask over every JPEG, TIFF, PSD and raw camera file (copies), with
// each kind of block alone and all four: after Mask the peers (exiftool, exiv2) no
// longer read the masked kinds and read everything else as before, the pixels stay;
// a file left unchanged is named with the reason; after Unmask every file is byte
// for byte the original. Then the refusals and the sktool command, case by case.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTools/MaskUnmaskDialog.h"
#include "Settings/SettingsStore.h"
#include "tests/BatchTools/BatchToolFixture.h"
#include "tests/support/FidelitySupport.h"

namespace sktest {
namespace {

namespace fs = std::filesystem;

constexpr size_t kGroupSize = 12;

// The files of the shared test data that the tool is meant for.
std::vector<std::string> MaskableFiles() {
  std::vector<std::string> files;
  const std::string root = TestDataPath("");
  if (root.empty() || !fs::is_directory(root)) return files;
  for (const char* folder : {"jpeg", "tiff", "psd", "raw"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / folder))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<int> Groups() {
  std::vector<int> g;
  const size_t n = MaskableFiles().size();
  for (size_t i = 0; i * kGroupSize < std::max<size_t>(n, 1); ++i) g.push_back(int(i));
  return g;
}

// exiftool's full reading: one "-Family0:Path:Tag=value" entry per tag, the path
// being where in the file the tag was read (a value over several lines stays one
// entry).
std::multiset<std::string> ExiftoolDump(const std::string& path) {
  std::multiset<std::string> entries;
  std::istringstream in(ExiftoolOutput({"-a", "-G0:5", "-n", "-struct", "-args", path}));
  std::string line, entry;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '-' && line.find(':') != std::string::npos) {
      if (!entry.empty()) entries.insert(entry);
      entry = line;
    } else {
      entry += "\n" + line;
    }
  }
  if (!entry.empty()) entries.insert(entry);
  return entries;
}

// exiv2's reading: its entries "key type count value" (a value over several lines
// stays one entry).
std::multiset<std::string> Exiv2Dump(const std::string& path) {
  std::multiset<std::string> entries;
  std::istringstream in(Run({"timeout", "60", "exiv2", "-pa", path}).out);
  std::string line, entry;
  auto isKey = [](const std::string& l) {
    for (const char* family : {"Exif.", "Iptc.", "Xmp."})
      if (l.rfind(family, 0) == 0) return true;
    return false;
  };
  while (std::getline(in, line)) {
    if (isKey(line)) {
      if (!entry.empty()) entries.insert(entry);
      entry = line;
    } else {
      entry += "\n" + line;
    }
  }
  if (!entry.empty()) entries.insert(entry);
  return entries;
}

// A JPEG's decoder input (its scans and tables, which a mask leaves byte for byte),
// else ImageMagick's digest of the decoded pixels.
std::string PixelDigest(const std::string& path) { return skfidelity::PixelDigest(path); }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// An exiftool entry's family-0 group, the path it was read at (empty for the file's
// own facts) and its tag.
struct ExiftoolKey {
  std::string group, path, tag;
  explicit ExiftoolKey(const std::string& entry) {
    const std::string key = entry.substr(1, entry.find('=') - 1);
    const size_t first = key.find(':'), last = key.rfind(':');
    group = key.substr(0, first);
    tag = key.substr(last + 1);
    if (last > first) path = key.substr(first + 1, last - first - 1);
  }
  std::string Text() const { return group + ":" + path + ":" + tag; }
};
std::string Exiv2Key(const std::string& line) { return line.substr(0, line.find(' ')); }

bool IsTIFFContainer(const std::string& relative) { return !StartsWith(relative, "jpeg/") && !StartsWith(relative, "psd/"); }

// Where the kind's tags are read: the Exif IFD of a TIFF, the whole Exif segment of
// a JPEG; IIM data inside a maker note belongs to the Exif info.
bool ExiftoolShowsKind(int kind, bool tiff, const ExiftoolKey& k) {
  switch (kind) {
    case kMaskExif:
      return tiff ? Contains(k.path, "-ExifIFD") : k.group == "EXIF";
    case kMaskIPTC:
      return k.group == "IPTC" && !Contains(k.path, "MakerNotes");
    case kMaskXMP:
      return k.group == "XMP";
    case kMaskICC:
      return k.group == "ICC_Profile";
  }
  return false;
}

// What masking a kind may change in exiftool's reading: the kind's own tags and what
// exiftool derives from them; nothing else.
bool ExiftoolKeyOfKind(int kind, bool tiff, const ExiftoolKey& k) {
  if (ExiftoolShowsKind(kind, tiff, k)) return true;
  switch (kind) {
    case kMaskExif:
      // What the Exif segment holds besides its IFDs: maker notes, print settings.
      return k.group == "MakerNotes" || (k.group == "File" && k.tag == "ExifByteOrder") ||
             (!tiff && StartsWith(k.path, "JPEG-APP1-IFD"));
    case kMaskIPTC:
      return k.group == "File" && k.tag == "CurrentIPTCDigest";
  }
  return false;
}

// The copy's own name, folder and dates, and what exiftool derives or says itself.
bool ExiftoolAlways(const ExiftoolKey& k) {
  return (k.group == "File" && k.path == "System") || k.group == "ExifTool" || k.group == "Composite";
}

bool Exiv2KeyOfKind(int kind, bool tiff, const std::string& key) {
  // exiv2 shows a TIFF's Photoshop entry as bytes: the ids of the resources in it.
  if (tiff && kind != kMaskExif && key == "Exif.Image.ImageResources") return true;
  switch (kind) {
    case kMaskExif:
      if (!tiff) return StartsWith(key, "Exif.");
      // The renamed pointer and all that stood behind it.
      return key == "Exif.Image.ExifTag" || key == "Exif.Image.0x876a" ||
             (StartsWith(key, "Exif.") && !StartsWith(key, "Exif.Image.") && !StartsWith(key, "Exif.Thumbnail.") &&
              !StartsWith(key, "Exif.SubImage") && !StartsWith(key, "Exif.GPSInfo."));
    case kMaskIPTC:
      return StartsWith(key, "Iptc.") || key == "Exif.Image.IPTCNAA" || key == "Exif.Image.0x83bd";
    case kMaskXMP:
      return StartsWith(key, "Xmp.") || key == "Exif.Image.XMLPacket" || key == "Exif.Image.0x02bd";
    case kMaskICC:
      return key == "Exif.Image.InterColorProfile" || key == "Exif.Image.0x8774";
  }
  return false;
}

// The entries that went, came or changed.
std::vector<std::string> Changed(const std::multiset<std::string>& was, const std::multiset<std::string>& now) {
  std::vector<std::string> changed;
  std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(changed));
  std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(changed));
  return changed;
}

const char* const kKindFlags[kMaskKindCount] = {"exif", "iptc", "xmp", "icc"};

struct Flags {
  bool kinds[kMaskKindCount];
  std::string Name() const {
    std::string n;
    for (int k = 0; k < kMaskKindCount; ++k)
      if (kinds[k]) n += std::string(n.empty() ? "" : "+") + kKindFlags[k];
    return n;
  }
};

const Flags kFlagSets[] = {{{true, false, false, false}},
                           {{false, true, false, false}},
                           {{false, false, true, false}},
                           {{false, false, false, true}},
                           {{true, true, true, true}}};

class MaskUnmaskTest : public BatchToolFixture {
 protected:
  // Runs the tool over the whole document: what it said, and its result.
  int Run(CSKDoc* doc, bool mask, const Flags& flags) {
    CMaskUnmaskDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    dialog.m_operationCombo.index = mask ? 0 : 1;
    dialog.m_applyToExifCheckbox.checked = flags.kinds[kMaskExif];
    dialog.m_applyToIPTCCheckbox.checked = flags.kinds[kMaskIPTC];
    dialog.m_applyToXMPCheckbox.checked = flags.kinds[kMaskXMP];
    dialog.m_applyToICCCheckbox.checked = flags.kinds[kMaskICC];
    dialog.OnBnClickedApplyToCheck();
    dialog.OnOK();
    left = dialog.m_unchanged;
    return dialog.Outcome();
  }
  // The note lines of the last run that name the file.
  std::vector<std::string> NotesFor(const std::string& path) const {
    std::vector<std::string> notes;
    const std::string name = fs::path(path).filename().string();
    for (const std::string& message : host.messages) {
      std::istringstream in(message);
      std::string line;
      while (std::getline(in, line))
        if (StartsWith(line, name + ": ")) notes.push_back(line);
    }
    return notes;
  }
  // What the last run left, as the frame has it.
  BatchUnchangedList left;
};

class MaskUnmaskSweep : public MaskUnmaskTest, public ::testing::WithParamInterface<int> {};

TEST_P(MaskUnmaskSweep, MaskHidesOnlyTheKindAndUnmaskGivesBackEveryByte) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  const std::vector<std::string> all = MaskableFiles();
  SK_SKIP_WITHOUT_TESTDATA(all.empty() ? std::string() : std::string("x"));
  const size_t first = size_t(GetParam()) * kGroupSize;
  if (first >= all.size())
    SK_MISSING("the camera test files of group " << GetParam() << " (" << all.size() << " maskable files)");
  const std::vector<std::string> files(all.begin() + first, all.begin() + std::min(all.size(), first + kGroupSize));

  // Names that keep the copies apart: no two become a RAW+JPEG pair.
  std::vector<std::string> entries, names;
  for (size_t i = 0; i < files.size(); ++i) {
    names.push_back(std::to_string(first + i) + "_" + fs::path(files[i]).filename().string());
    entries.push_back(names.back() + "=" + files[i]);
  }
  std::vector<std::multiset<std::string>> exiftool, exiv2;
  std::vector<std::string> bytes, pixels;
  for (const std::string& f : files) {
    const std::string path = TestDataPath(f);
    exiftool.push_back(ExiftoolDump(path));
    exiv2.push_back(Exiv2Dump(path));
    bytes.push_back(ReadFile(path));
    pixels.push_back(PixelDigest(path));
  }

  for (const Flags& flags : kFlagSets) {
    SCOPED_TRACE(flags.Name());
    CSKDoc* doc = MakeDocument(entries);
    ASSERT_NE(doc, nullptr);
    host.messages.clear();
    const int masked = Run(doc, true, flags);
    bool anyNote = false;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      const std::string path = folder + names[i];
      const std::vector<std::string> notes = NotesFor(path);
      anyNote = anyNote || !notes.empty();
      const bool tiff = IsTIFFContainer(files[i]);
      if (ReadFile(path) == bytes[i]) {
        // Nothing written: the file is named with the reason.
        EXPECT_FALSE(notes.empty()) << "left as it was without a word";
        continue;
      }
      const std::multiset<std::string> after = ExiftoolDump(path);
      for (const std::string& entry : Changed(exiftool[i], after)) {
        const ExiftoolKey key(entry);
        bool ofAsked = ExiftoolAlways(key);
        for (int k = 0; k < kMaskKindCount; ++k) ofAsked = ofAsked || (flags.kinds[k] && ExiftoolKeyOfKind(k, tiff, key));
        EXPECT_TRUE(ofAsked) << "exiftool reads a change outside the masked kinds: " << entry.substr(0, 200);
      }
      for (const std::string& entry : Changed(exiv2[i], Exiv2Dump(path))) {
        bool ofAsked = false;
        for (int k = 0; k < kMaskKindCount; ++k)
          ofAsked = ofAsked || (flags.kinds[k] && Exiv2KeyOfKind(k, tiff, Exiv2Key(entry)));
        EXPECT_TRUE(ofAsked) << "exiv2 reads a change outside the masked kinds: " << entry.substr(0, 200);
      }
      // Each asked kind that no note names is gone from exiftool's reading.
      for (int k = 0; k < kMaskKindCount; ++k) {
        if (!flags.kinds[k]) continue;
        const bool named = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
          return n.find(k == kMaskExif ? "Exif info" : k == kMaskIPTC ? "IPTC" : k == kMaskXMP ? "XMP" : "ICC") !=
                 std::string::npos;
        });
        if (named) continue;
        for (const std::string& entry : after)
          EXPECT_FALSE(ExiftoolShowsKind(k, tiff, ExiftoolKey(entry))) << "still read: " << entry.substr(0, 200);
      }
      if (flags.kinds[kMaskExif] && flags.kinds[kMaskICC]) EXPECT_EQ(PixelDigest(path), pixels[i]);
    }
    // Only a file left that needed the change fails the run; one that held none of
    // the kinds is named and needed nothing.
    EXPECT_EQ(masked, left.AnyNotWritten() ? kBatchLeftUnchanged : 0);
    if (!anyNote) EXPECT_EQ(masked, 0);
    EXPECT_EQ(anyNote, !left.empty());

    host.messages.clear();
    Run(doc, false, flags);
    for (size_t i = 0; i < files.size(); ++i)
      EXPECT_TRUE(ReadFile(folder + names[i]) == bytes[i]) << files[i] << ": unmask did not give back the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, MaskUnmaskSweep, ::testing::ValuesIn(Groups()));

// exiftool's family-1 groups of a file, each once.
std::set<std::string> Groups1(const std::string& path) {
  std::set<std::string> groups;
  std::istringstream in(ExiftoolOutput({"-a", "-G1", "-s", "-args", path}));
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 1 && line[0] == '-' && line.find(':') != std::string::npos)
      groups.insert(line.substr(1, line.find(':') - 1));
  return groups;
}

// The JPEG's XMP segment masked as the tool masks it (APP1 to APP9); false when it
// has none.
bool MaskXMPSegment(std::string& jpeg) {
  for (size_t p = 2; p + 4 <= jpeg.size() && uint8_t(jpeg[p]) == 0xFF && uint8_t(jpeg[p + 1]) != 0xDA;) {
    const size_t size = ((size_t(uint8_t(jpeg[p + 2])) << 8) | uint8_t(jpeg[p + 3])) + 2;
    if (uint8_t(jpeg[p + 1]) == 0xE1 && jpeg.compare(p + 4, 29, std::string("http://ns.adobe.com/xap/1.0/\0", 29)) == 0) {
      jpeg[p + 1] = char(0xE9);
      return true;
    }
    p += size;
  }
  return false;
}

// Renames an IFD0 entry of a TIFF-structured file as masking renames it; false
// when IFD0 has no such entry.
bool RenameIFD0Tag(std::string& tiff, uint16_t from, uint16_t to) {
  if (tiff.size() < 8) return false;
  const bool be = tiff[0] == 'M';
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(tiff[at + i])) << (8 * (be ? n - 1 - i : i));
    return v;
  };
  const uint32_t ifd = get(4, 4);
  if (ifd + 2 > tiff.size()) return false;
  const uint32_t count = get(ifd, 2);
  for (uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
    const size_t at = ifd + 2 + 12 * i;
    if (get(at, 2) != from) continue;
    tiff[at + (be ? 0 : 1)] = char(to >> 8);
    tiff[at + (be ? 1 : 0)] = char(to & 0xFF);
    return true;
  }
  return false;
}

// A raw file whose Exif info an earlier mask hid gets it back: the tool refuses to
// mask it, never to show it again.
TEST_F(MaskUnmaskTest, UnmaskGivesBackRawExifThatWasHidden) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  for (const char* file : {"raw/dng/Canon_EOS_350D_converted_stub.dng", "raw/nikon/Nikon_D70_stub.nef"}) {
    SCOPED_TRACE(file);
    const std::string name = std::string("a") + fs::path(file).extension().string();
    const std::string original = ReadFile(TestDataPath(file));
    SK_SKIP_WITHOUT_TESTDATA(original);
    std::string hidden = original;
    ASSERT_TRUE(RenameIFD0Tag(hidden, 34665, 34666));
    CSKDoc* doc = MakeDocument({name + ":" + hidden});
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Groups1(folder + name).count("ExifIFD"), 0u);
    host.messages.clear();
    EXPECT_EQ(Run(doc, false, Flags{{true, false, false, false}}), 0) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(ReadFile(folder + name) == original);
    EXPECT_EQ(Groups1(folder + name).count("ExifIFD"), 1u);
  }
}

// A DNG whose only XMP packet is a sub-IFD's (the sky matte's of an iPhone DNG):
// that packet is the embedded image's own, so masking the photo's XMP leaves it byte
// for byte, and Mask then Unmask gives back the file as it was.
TEST_F(MaskUnmaskTest, AnEmbeddedImagesOwnXMPIsNotMasked) {
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const char* file = "damaged/Apple_iPhone12Pro_truncated.dng";
  const std::string original = ReadFile(TestDataPath(file));
  SK_SKIP_WITHOUT_TESTDATA(original);
  auto subImagePackets = [](const std::multiset<std::string>& dump) {
    std::vector<std::string> packets;
    for (const std::string& e : dump)
      if (StartsWith(e, "Exif.SubImage") && Contains(Exiv2Key(e), ".XMLPacket")) packets.push_back(e);
    return packets;
  };
  const std::vector<std::string> packets = subImagePackets(Exiv2Dump(TestDataPath(file)));
  ASSERT_FALSE(packets.empty()) << "the file has no sub-IFD packet";
  for (const Flags& flags : {Flags{{false, false, true, false}}, Flags{{true, true, true, true}}}) {
    SCOPED_TRACE(flags.Name());
    CSKDoc* doc = MakeDocument({std::string("a.dng=") + file});
    ASSERT_NE(doc, nullptr);
    host.messages.clear();
    Run(doc, true, flags);
    EXPECT_EQ(subImagePackets(Exiv2Dump(folder + "a.dng")), packets);
    host.messages.clear();
    Run(doc, false, flags);
    EXPECT_TRUE(ReadFile(folder + "a.dng") == original) << ::testing::PrintToString(host.messages);
  }
}

TEST_F(MaskUnmaskTest, EachCaseChangesWhatItSaysAndNamesWhatItLeaves) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const Flags exif{{true, false, false, false}}, iptc{{false, true, false, false}}, xmp{{false, false, true, false}},
      icc{{false, false, false, true}}, all{{true, true, true, true}};
  struct Case {
    const char* what;
    const char* file;             // test data
    bool bothXMPForms;            // first given a masked and a new XMP packet
    Flags flags;
    bool changes;                 // whether the file changes
    std::vector<std::string> gone;  // exiftool groups (family 1) no longer read
    std::vector<std::string> kept;  // exiftool groups still read
    const char* note;             // what the note on the file says; "" none
    bool needsNothing = false;    // the note says the file held nothing to change
  } cases[] = {
      {"raw Exif is refused", "raw/dng/Canon_EOS_350D_converted_stub.dng", false, exif, false, {}, {"ExifIFD"},
       "the Exif info was not masked: Exif info and ICC profiles cannot be masked in RAW photos"},
      {"raw: XMP masked, Exif refused", "raw/dng/Canon_EOS_350D_converted_stub.dng", false, all, true,
       {"XMP-tiff", "XMP-exif"}, {"IFD0", "ExifIFD"}, "Exif info and ICC profiles cannot be masked in RAW photos"},
      {"CR2: nothing it can hide", "raw/canon/Canon_EOS_350D_stub.cr2", false, all, false, {}, {"ExifIFD", "Canon"},
       "the Exif info was not masked"},
      {"both IIM blocks of two Photoshop segments", "jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg", false, iptc,
       true, {"IPTC", "IPTC2"}, {"IFD0", "XMP-xmp", "Photoshop"}, ""},
      {"two Photoshop segments, all four", "jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg", false, all, true,
       {"IPTC", "IPTC2", "IFD0", "ExifIFD", "XMP-xmp"}, {"Photoshop", "JFIF"}, ""},
      {"extended XMP goes with the main packet", "jpeg/xmp/ExtendedXMP.jpg", false, xmp, true,
       {"XMP-x", "XMP-xmpNote", "XMP-GImage", "XMP-GAudio"}, {}, ""},
      {"IIM in the TIFF entry and its Photoshop entry", "tiff/PhaseOne_P45plus.tif", false, iptc, true,
       {"IPTC", "IPTC2"}, {"XMP-photoshop", "Photoshop", "ICC-header"}, ""},
      {"TIFF Exif IFD", "tiff/PhaseOne_P45plus.tif", false, exif, true, {"ExifIFD"}, {"IFD0", "IPTC"}, ""},
      {"every ICC chunk", "jpeg/cmyk/Multiple_ICC_segments.jpg", false, icc, true, {"ICC_Profile", "ICC-header"},
       {"IFD0"}, ""},
      {"both forms refuse the kind", "jpeg/exif/Nikon_D40.jpg", true, xmp, false, {}, {"XMP-dc"},
       "the XMP was not masked: the file holds it both masked and unmasked"},
      {"both forms: Exif still masked", "jpeg/exif/Nikon_D40.jpg", true, {{true, false, true, false}}, true,
       {"IFD0", "ExifIFD", "Nikon"}, {"XMP-dc"}, "the XMP was not masked"},
      {"nothing to mask", "jpeg/exif/Canon_EOS_350D.jpg", false, icc, false, {}, {"IFD0"},
       "nothing was masked: it has no ICC profile to mask", true},
      {"Photoshop Exif stays", "psd/PhaseOne_IQ3_100MP.psd", false, exif, false, {}, {"ExifIFD"},
       "the Exif info was not masked: Exif info cannot be masked in Photoshop files"},
      {"a format without masking", "png/Reagan_small_iTXt_xmp.png", false, xmp, false, {}, {"XMP-dc"},
       "nothing was masked: masking works on JPEG, TIFF, PSD and TIFF-based RAW photos only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("a") + fs::path(c.file).extension().string();
    CSKDoc* doc = MakeDocument({name + "=" + c.file});
    SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
    const std::string file = folder + name;
    if (c.bothXMPForms) {
      // Made before the folder is read again: a masked packet and a new one.
      std::string bytes = ReadFile(file);
      ASSERT_TRUE(MaskXMPSegment(bytes));
      WriteFile(file, bytes);
      ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=New", file}).exitCode, 0);
      docs.push_back(std::make_unique<CSKDoc>(SettingsStore::Current()));
      doc = docs.back().get();
      ASSERT_TRUE(doc->SetDocumentPath(folder));
    }
    const std::string before = ReadFile(file);
    const std::multiset<std::string> dump = ExiftoolDump(file);
    host.messages.clear();
    const int result = Run(doc, true, c.flags);
    const std::vector<std::string> notes = NotesFor(file);
    if (*c.note) {
      EXPECT_EQ(result, c.needsNothing ? 0 : kBatchLeftUnchanged);
      EXPECT_EQ(notes.size(), 1u) << ::testing::PrintToString(host.messages);
      for (const std::string& note : notes) EXPECT_NE(note.find(c.note), std::string::npos) << note;
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(notes.empty()) << ::testing::PrintToString(host.messages);
    }
    EXPECT_EQ(ReadFile(file) != before, c.changes);
    const std::set<std::string> groups = Groups1(file);
    for (const std::string& g : c.gone) EXPECT_EQ(groups.count(g), 0u) << g << " is still read";
    for (const std::string& g : c.kept) EXPECT_EQ(groups.count(g), 1u) << g << " is no longer read";
    // Unmask gives back what was there.
    host.messages.clear();
    Run(doc, false, c.flags);
    EXPECT_TRUE(ReadFile(file) == before) << "unmask did not give back the file";
    // The copy's own dates aside, exiftool reads what it read before.
    std::vector<std::string> changed;
    for (const std::string& entry : Changed(dump, ExiftoolDump(file))) {
      const ExiftoolKey key(entry);
      if (!(key.group == "File" && key.path == "System")) changed.push_back(entry);
    }
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
  }
}

}  // namespace
}  // namespace sktest

namespace sktest {
namespace {

// The command as a user types it: a bare name in the working folder, the exit code
// and the words on the error stream.
TEST(MaskUnmaskSktool, NamesInTheWorkingFolderAndSaysWhatItLeft) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = MakeTempDir("mask-sktool");
  const std::string jpegSource = TestDataPath("jpeg/exif/Nikon_D40.jpg");
  const std::string dngSource = TestDataPath("raw/dng/Canon_EOS_350D_converted_stub.dng");
  SK_SKIP_WITHOUT_TESTDATA(jpegSource);
  SK_SKIP_WITHOUT_TESTDATA(dngSource);
  const std::string jpeg = dir + "/d40.jpg", dng = dir + "/raw.dng";
  WriteFile(jpeg, ReadFile(jpegSource));
  WriteFile(dng, ReadFile(dngSource));
  WriteFile(dir + "/notes.txt", "not a photo");
  WriteFile(dir + "/.hidden.jpg", ReadFile(jpeg));
  const std::string before = ReadFile(jpeg), raw = ReadFile(dng);
  // Settings and caches of its own: the test process keeps its own open.
  const std::string home = MakeTempDir("mask-home");
  const std::string env = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' XDG_CACHE_HOME='" + home +
                          "/cache' XDG_DATA_HOME='" + home + "/data' XDG_STATE_HOME='" + home + "/state' ";
  const std::string sktool = env + "timeout 20 '" + SktoolPath() + "'";
  struct Case {
    const char* what;
    std::string command;
    int exitCode;
    std::string error;  // said (the error stream empty when ""), naming the file
    std::string file;
    bool changes;
  } cases[] = {
      {"a bare name", "cd '" + dir + "' && " + sktool + " batch mask --xmp d40.jpg", 0, "", jpeg, true},
      {"and back", "cd '" + dir + "' && " + sktool + " batch unmask --xmp d40.jpg", 0, "", jpeg, false},
      {"raw Exif", sktool + " batch mask --exif '" + dng + "'", 1,
       dng + ": the Exif info was not masked: Exif info and ICC profiles cannot be masked in RAW photos.", dng, false},
      {"not a photo", sktool + " batch mask --xmp '" + dir + "/notes.txt'", 1,
       dir + "/notes.txt: nothing was masked: masking works on JPEG, TIFF, PSD and TIFF-based RAW photos only.",
       dng, false},
      {"a file the folder does not show", sktool + " batch mask --xmp '" + dir + "/.hidden.jpg'", 1,
       "not changed: " + dir + "/.hidden.jpg: it is not a photo file the program can open", jpeg, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = sktest::Run({"sh", "-c", c.command});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.error.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE((r.err + r.out).find(c.error), std::string::npos) << r.err << r.out;
    const std::string now = ReadFile(c.file);
    EXPECT_EQ(now != (c.file == jpeg ? before : raw), c.changes);
    if (c.changes) EXPECT_EQ(ExiftoolValue(c.file, "XMP:all"), "");
  }
  EXPECT_TRUE(ReadFile(jpeg) == before);
  EXPECT_TRUE(ReadFile(dng) == raw);
}

}  // namespace
}  // namespace sktest
