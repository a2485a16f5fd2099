/*
 * Builds small ICC profiles in memory, passes them to ReadICCProfilePrimaries and checks both the
 * returned status and the float slots it filled. ProfileBuilder lays out well-formed or
 * deliberately inconsistent bytes, and Primaries starts its slots at -1 so that a test can tell an
 * untouched slot from a written one. Later tests use lcms2 as an independent reader:
 * ExpectMatchesLcms compares slot by slot for a built-in sRGB profile and for sample files, and
 * one test compares the printed output of sktool. The last test runs the same kinds of profile
 * from fixture files.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/ICCPrimaries.h"
#include "TestSupport.h"

namespace {

// Stores v big-endian at any offset, growing the vector with zeros when it is too short. The same
// call therefore appends a field or patches one already written, and skipped bytes read as zero:
// writing at 0 and then at 8 leaves 4 to 7 zero.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

// Needs at least four characters, so a shorter name must carry its padding, as "XYZ " does. The
// cast to uint8_t keeps a negative char from spreading sign bits over the other bytes.
uint32_t Sig(const char* s) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Signed 16.16 fixed point, rounded to nearest: 1.0 becomes 65536, and 0.9642 becomes 63190, which
// reads back as about 0.964203. That rounding is why the chromaticity checks allow a tolerance.
int32_t Fixed(double v) { return int32_t(std::lround(v * 65536.0)); }

// A profile made tag by tag: a 128-byte header, the tag table, then each tag's data
// in the order added. The size field is the byte count unless set otherwise.
struct ProfileBuilder {
  struct Tag {
    uint32_t signature;
    std::vector<uint8_t> data;
    // When set, Build copies offset and size below into the table and appends no data, so the
    // entry may point anywhere.
    bool forced = false;
    uint32_t offset = 0, size = 0;
  };
  std::vector<Tag> tags;

  // Makes 20 bytes of data: type signature, four zero bytes, then three fixed-point numbers.
  ProfileBuilder& XYZ(const char* sig, double X, double Y, double Z) {
    std::vector<uint8_t> d;
    PutU32(d, 0, Sig("XYZ "));
    PutU32(d, 4, 0);
    PutU32(d, 8, uint32_t(Fixed(X)));
    PutU32(d, 12, uint32_t(Fixed(Y)));
    PutU32(d, 16, uint32_t(Fixed(Z)));
    tags.push_back({Sig(sig), d});
    return *this;
  }
  // The data is 12 bytes plus two for each entry, so a one-entry curve takes 14 and relies on the
  // padding in Build.
  ProfileBuilder& Curve(const char* sig, std::vector<uint16_t> entries) {
    std::vector<uint8_t> d;
    PutU32(d, 0, Sig("curv"));
    PutU32(d, 4, 0);
    PutU32(d, 8, uint32_t(entries.size()));
    for (uint16_t e : entries) {
      d.push_back(uint8_t(e >> 8));
      d.push_back(uint8_t(e));
    }
    tags.push_back({Sig(sig), d});
    return *this;
  }
  ProfileBuilder& Raw(const char* sig, std::vector<uint8_t> d) {
    tags.push_back({Sig(sig), std::move(d)});
    return *this;
  }
  // A table entry with this offset and size whatever the data.
  ProfileBuilder& Forced(const char* sig, uint32_t offset, uint32_t size) {
    tags.push_back({Sig(sig), {}, true, offset, size});
    return *this;
  }
  // A negative declaredSize means the real byte count; another value goes into the size field
  // unchecked, which lets a test make the header disagree with the bytes.
  std::vector<uint8_t> Build(int64_t declaredSize = -1) const {
    std::vector<uint8_t> b(128, 0);
    PutU32(b, 128, uint32_t(tags.size()));
    // The header and the tag count take 132 bytes and each entry 12, so with one tag the data
    // starts at 144.
    size_t dataAt = 132 + 12 * tags.size();
    b.resize(dataAt, 0);
    for (size_t i = 0; i < tags.size(); ++i) {
      const Tag& t = tags[i];
      PutU32(b, 132 + 12 * i, t.signature);
      if (t.forced) {
        PutU32(b, 136 + 12 * i, t.offset);
        PutU32(b, 140 + 12 * i, t.size);
        continue;
      }
      // The current end of the buffer is this tag's offset, so it must be read before the data is
      // inserted. The size recorded next leaves out the padding: a 14-byte curve is listed as 14
      // while the next tag starts 16 bytes on.
      PutU32(b, 136 + 12 * i, uint32_t(b.size()));
      PutU32(b, 140 + 12 * i, uint32_t(t.data.size()));
      b.insert(b.end(), t.data.begin(), t.data.end());
      while (b.size() % 4) b.push_back(0);
    }
    // Has to come last, because the total is known only once the data and padding are in place.
    PutU32(b, 0, declaredSize < 0 ? uint32_t(b.size()) : uint32_t(declaredSize));
    return b;
  }
};

// The marker -1 is exact in a float, so tests compare it with == instead of a tolerance.
struct Primaries {
  float v[kICCPrimariesCount];
  Primaries() {
    for (float& f : v) f = -1.0f;
  }
  bool Untouched() const {
    for (float f : v)
      if (f != -1.0f) return false;
    return true;
  }
};

int Read(const std::vector<uint8_t>& bytes, Primaries& p) {
  return ReadICCProfilePrimaries(p.v, bytes.data(), bytes.size());
}

// The profile is 132 bytes long, the header and a tag count of zero, which is the shortest input
// accepted here.
TEST(ICCPrimaries, NoTagsAnswersZeroAndChangesNothing) {
  Primaries p;
  EXPECT_EQ(Read(ProfileBuilder().Build(), p), kICCPrimariesOK);
  EXPECT_TRUE(p.Untouched());
}

TEST(ICCPrimaries, ReadsEveryTagItKnows) {
  auto bytes = ProfileBuilder()
                   .XYZ("wtpt", 0.9642, 1.0, 0.8249)
                   .XYZ("rXYZ", 0.4361, 0.2225, 0.0139)
                   .XYZ("gXYZ", 0.3851, 0.7169, 0.0971)
                   .XYZ("bXYZ", 0.1431, 0.0606, 0.7141)
                   .Curve("gTRC", {0x01CD})
                   .Build();
  Primaries p;
  ASSERT_EQ(Read(bytes, p), kICCPrimariesOK);
  // The single curve entry is a gamma in units of 1/256: 0x01CD is 461, and 461 / 256 is exactly
  // 1.80078125.
  EXPECT_FLOAT_EQ(p.v[kICCGamma], 1.80078125f);
  // Chromaticity is one component over the sum of all three. For the white point the sum is
  // 2.7891, giving x = 0.3457 and y = 0.3585.
  auto chroma = [](double a, double b, double c, int which) { return float((which ? b : a) / (a + b + c)); };
  EXPECT_NEAR(p.v[kICCWhiteX], chroma(0.9642, 1.0, 0.8249, 0), 1e-5);
  EXPECT_NEAR(p.v[kICCWhiteY], chroma(0.9642, 1.0, 0.8249, 1), 1e-5);
  EXPECT_NEAR(p.v[kICCRedX], chroma(0.4361, 0.2225, 0.0139, 0), 1e-5);
  EXPECT_NEAR(p.v[kICCGreenY], chroma(0.3851, 0.7169, 0.0971, 1), 1e-5);
  EXPECT_NEAR(p.v[kICCBlueX], chroma(0.1431, 0.0606, 0.7141, 0), 1e-5);
}

// A tag in a form the reader does not use is no error: the status stays OK and the slots keep
// their old values. In the zero sum case 0.5 and -0.5 cancel exactly in fixed point, so there is
// nothing to divide by.
TEST(ICCPrimaries, OtherFormsLeaveValuesAlone) {
  std::vector<uint8_t> para;
  PutU32(para, 0, Sig("para"));
  PutU32(para, 8, 0);
  // Function type 0 has the gamma as its only parameter, so even a pure power curve stored this
  // way must leave the gamma slot alone.
  PutU32(para, 12, uint32_t(Fixed(2.2)));
  // As long as a real XYZ tag, so its length gives no ground for an error status.
  std::vector<uint8_t> notXYZ(20, 0);
  PutU32(notXYZ, 0, Sig("sf32"));
  struct Case {
    const char* name;
    ProfileBuilder profile;
  } cases[] = {
      {"table curve", ProfileBuilder().Curve("gTRC", {0, 0x8000, 0xFFFF})},
      {"identity curve", ProfileBuilder().Curve("gTRC", {})},
      {"parametric curve", ProfileBuilder().Raw("gTRC", para)},
      {"XYZ tag of another type", ProfileBuilder().Raw("rXYZ", notXYZ)},
      {"zero sum", ProfileBuilder().XYZ("wtpt", 0.5, -0.5, 0.0)},
      {"tags of no interest", ProfileBuilder().XYZ("lumi", 80, 80, 80).Curve("rTRC", {0x0100})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Primaries p;
    EXPECT_EQ(Read(c.profile.Build(), p), kICCPrimariesOK);
    EXPECT_TRUE(p.Untouched());
  }
}

TEST(ICCPrimaries, CutShortOrInconsistentProfilesAnswerTen) {
  const std::vector<uint8_t> good = ProfileBuilder().XYZ("wtpt", 0.9642, 1.0, 0.8249).Build();
  std::vector<uint8_t> hugeCount = ProfileBuilder().Build();
  PutU32(hugeCount, 128, 0x15555556);  // 12 x count wraps to 8 in 32 bits
  std::vector<uint8_t> oneEntryShort = ProfileBuilder().Forced("wtpt", 0, 0).Build();
  oneEntryShort.resize(140);  // the table entry is cut in the middle
  // Makes the size field agree with the shortened bytes, so that only the table can be the reason
  // for the failure.
  PutU32(oneEntryShort, 0, 140);
  // Room for the type, the zero bytes and X, but not for Y and Z.
  std::vector<uint8_t> shortXYZ(12, 0);
  PutU32(shortXYZ, 0, Sig("XYZ "));
  std::vector<uint8_t> shortCurv(12, 0);
  PutU32(shortCurv, 0, Sig("curv"));
  // The count promises one entry, but the data ends right after the count; 14 bytes would be
  // needed.
  PutU32(shortCurv, 8, 1);
  // The two wrapping cases look harmless in 32-bit sums: 0xFFFFFFF0 + 0x20 gives 0x10, and 0x10 +
  // 0xFFFFFFFF gives 0x0F, both inside the profile. The 131-byte case is one byte short of the
  // header plus the tag count.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 131)},
      {"size field larger than the bytes", ProfileBuilder().XYZ("wtpt", 0.9642, 1.0, 0.8249).Build(good.size() + 1)},
      {"tag table beyond the bytes", hugeCount},
      {"table entry cut short", oneEntryShort},
      {"offset + size wraps in 32 bits", ProfileBuilder().Forced("rXYZ", 0xFFFFFFF0u, 0x20).Build()},
      {"size wraps in 32 bits", ProfileBuilder().Forced("gTRC", 0x10, 0xFFFFFFFFu).Build()},
      {"XYZ tag shorter than its numbers", ProfileBuilder().Raw("bXYZ", shortXYZ).Build()},
      {"one-entry curv without its entry", ProfileBuilder().Raw("gTRC", shortCurv).Build()},
      {"tag too short for a type", ProfileBuilder().Raw("wtpt", {'X', 'Y'}).Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Primaries p;
    EXPECT_EQ(Read(c.bytes, p), kICCPrimariesBadProfile);
    EXPECT_TRUE(p.Untouched());
  }
  Primaries p;
  EXPECT_EQ(ReadICCProfilePrimaries(p.v, nullptr, 500), kICCPrimariesBadProfile);
}

// Slots filled before the failure are not rolled back, so a caller cannot take a bad status to
// mean untouched output. Here the data starts at 156, wtpt ends at 176 and rXYZ ends at 196, while
// the size field says 192.
TEST(ICCPrimaries, TagBeyondDeclaredSizeStopsButKeepsWhatWasRead) {
  ProfileBuilder builder;
  builder.XYZ("wtpt", 0.9642, 1.0, 0.8249).XYZ("rXYZ", 0.4361, 0.2225, 0.0139);
  std::vector<uint8_t> bytes = builder.Build();
  // Declared size ends inside rXYZ's data; the bytes are all there.
  PutU32(bytes, 0, uint32_t(bytes.size() - 4));
  Primaries p;
  EXPECT_EQ(Read(bytes, p), kICCPrimariesBadProfile);
  EXPECT_NEAR(p.v[kICCWhiteX], 0.3457, 1e-4);
  EXPECT_EQ(p.v[kICCRedX], -1.0f);
  EXPECT_EQ(p.v[kICCRedY], -1.0f);
}

// What lcms2 reads for a profile's colorant and white point tags.
void ExpectMatchesLcms(const std::vector<uint8_t>& bytes, const Primaries& p) {
  cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  ASSERT_NE(h, nullptr);
  // The index names the x slot, and y is read from index + 1, so each pair must stay adjacent in
  // the slot order.
  struct Tag {
    cmsTagSignature sig;
    int index;
  } tags[] = {{cmsSigMediaWhitePointTag, kICCWhiteX},
              {cmsSigRedColorantTag, kICCRedX},
              {cmsSigGreenColorantTag, kICCGreenX},
              {cmsSigBlueColorantTag, kICCBlueX}};
  for (const Tag& t : tags) {
    // The returned structure belongs to the open profile: it must not be freed, and it is valid
    // only until cmsCloseProfile.
    auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, t.sig));
    if (!xyz) {
      EXPECT_EQ(p.v[t.index], -1.0f);
      continue;
    }
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, xyz);
    // Both sides start from the same stored fixed-point numbers, so encoding error cancels out and
    // the tolerance can be tighter than in the tests with literal values.
    EXPECT_NEAR(p.v[t.index], xyY.x, 1e-6) << "tag index " << t.index;
    EXPECT_NEAR(p.v[t.index + 1], xyY.y, 1e-6) << "tag index " << t.index;
  }
  // lcms2 turns a one-entry curve into a gamma function.
  if (p.v[kICCGamma] != -1.0f) {
    auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, cmsSigGreenTRCTag));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(cmsGetToneCurveParametricType(curve), 1);
    // A 16-bit number over 256 fits a float exactly, so comparing it at double precision is no
    // stricter than it should be.
    EXPECT_DOUBLE_EQ(p.v[kICCGamma], cmsGetToneCurveParams(curve)[0]);
  }
  cmsCloseProfile(h);
}

TEST(ICCPrimaries, BuiltInSRGBMatchesLcms) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_NE(srgb, nullptr);
  cmsUInt32Number size = 0;
  // With a null buffer lcms2 only reports the size needed; the second call fills the buffer.
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
  std::vector<uint8_t> bytes(size);
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, bytes.data(), &size));
  cmsCloseProfile(srgb);

  Primaries p;
  ASSERT_EQ(Read(bytes, p), kICCPrimariesOK);
  // Makes sure the comparison covers real colorants, since a tag absent on both sides also counts
  // as a match.
  EXPECT_NE(p.v[kICCRedX], -1.0f);
  ExpectMatchesLcms(bytes, p);
}

TEST(ICCPrimaries, ProfilesOfTheSampleSetMatchLcms) {
  const std::string dir = sktest::TestDataPath("icc");
  SK_SKIP_WITHOUT_TESTDATA(dir);
  int rgbProfiles = 0, gammas = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().string());
    const std::string text = sktest::ReadFile(e.path().string());
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    Primaries p;
    ASSERT_EQ(Read(bytes, p), kICCPrimariesOK);
    ExpectMatchesLcms(bytes, p);
    if (p.v[kICCRedX] != -1.0f) ++rgbProfiles;
    if (p.v[kICCGamma] != -1.0f) ++gammas;
  }
  // These minimums keep the test from passing on a folder where hardly anything was compared.
  EXPECT_GE(rgbProfiles, 3);
  EXPECT_GE(gammas, 1);
}

TEST(ICCPrimaries, SktoolPrintsWhatLcmsReads) {
  const std::string path = sktest::TestDataPath("icc/sRGB_icc-profiles-free.icc");
  SK_SKIP_WITHOUT_TESTDATA(path);
  auto r = sktest::Run({sktest::SktoolPath(), "icc-primaries", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string text = sktest::ReadFile(path);
  cmsHPROFILE h = cmsOpenProfileFromMem(text.data(), cmsUInt32Number(text.size()));
  ASSERT_NE(h, nullptr);
  // The gamma slot is expected to stay at its unset value for this profile, and it is printed like
  // the others.
  std::string expected = "gamma: -1.000000\n";
  for (auto [sig, name] : {std::pair{cmsSigMediaWhitePointTag, "white"}, std::pair{cmsSigRedColorantTag, "red"},
                           std::pair{cmsSigGreenColorantTag, "green"}, std::pair{cmsSigBlueColorantTag, "blue"}}) {
    auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, sig));
    ASSERT_NE(xyz, nullptr) << name;
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, xyz);
    char line[128];
    // lcms2 computes in double; narrowing to float first gives the same rounding as the tool's
    // float slots, which could otherwise differ in the last printed digit.
    std::snprintf(line, sizeof line, "%s-x: %.6f\n%s-y: %.6f\n", name, double(float(xyY.x)), name,
                  double(float(xyY.y)));
    expected += line;
  }
  cmsCloseProfile(h);
  EXPECT_EQ(r.out, expected);

  const std::string dir = sktest::MakeTempDir("icc");
  sktest::WriteFile(dir + "/cut.icc", text.substr(0, 200));
  auto bad = sktest::Run({sktest::SktoolPath(), "icc-primaries", dir + "/cut.icc"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("status 10"), std::string::npos);
}

}  // namespace

namespace {

// The crafted profiles that also seed the fuzz target.
TEST(ICCPrimaries, CraftedFixtures) {
  struct Case {
    const char* file;
    int status;
    // Here -1 means the slot must stay untouched. The tag beyond the declared size still yields
    // its white point, because that tag was read before the failure.
    float gamma, whiteX;
  } cases[] = {
      {"no_tags.icc", kICCPrimariesOK, -1, -1},
      {"gamma_one_entry.icc", kICCPrimariesOK, 1.80078125f, 0.3457f},
      {"size_field_too_large.icc", kICCPrimariesBadProfile, -1, -1},
      {"tag_beyond_declared_size.icc", kICCPrimariesBadProfile, -1, 0.3457f},
      {"offset_size_wraps.icc", kICCPrimariesBadProfile, -1, -1},
      {"size_wraps.icc", kICCPrimariesBadProfile, -1, -1},
      {"tag_count_wraps.icc", kICCPrimariesBadProfile, -1, -1},
      {"short_xyz.icc", kICCPrimariesBadProfile, -1, -1},
      {"short_curv.icc", kICCPrimariesBadProfile, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = sktest::ReadFile(sktest::FixturePath(std::string("icc/") + c.file));
    // Empty input also answers kICCPrimariesBadProfile with untouched slots, so without this check
    // an empty read would satisfy a case such as short_xyz.icc.
    ASSERT_FALSE(text.empty());
    Primaries p;
    EXPECT_EQ(ReadICCProfilePrimaries(p.v, text.data(), text.size()), c.status);
    EXPECT_FLOAT_EQ(p.v[kICCGamma], c.gamma);
    EXPECT_NEAR(p.v[kICCWhiteX], c.whiteX, 1e-4);
  }
}

}  // namespace
