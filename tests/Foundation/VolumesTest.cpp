/*
 * Tests the DiskUtils volume queries from two sides. The camera card rule runs against a fake
 * medium source over real temporary folders, while the mount list, space and device name checks
 * ask the running system, and the mount table parser gets literal text. The source and the camera
 * switch are set through DiskUtils and outlive a single call, so the tests that change them end by
 * putting back nullptr and false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Foundation/DiskUtilsVolumes.h"
#include "TestSupport.h"

namespace {

// Answers the medium questions from fields, as a test sets them.
class FakeVolumes final : public DiskUtils::VolumeInfoSource {
 public:
  // VolumeRoot gives this back for every path, and the two medium questions say yes only for
  // exactly this string. CanModifyPath must therefore ask them about the root it was given,
  // trailing slash included.
  std::string root;
  bool removable = true;
  bool ejectable = true;
  std::string type = "vfat";
  std::string VolumeRoot(const std::string&) override { return root; }
  bool IsRemovable(const std::string& r) override { return r == root && removable; }
  bool IsEjectable(const std::string& r) override { return r == root && ejectable; }
  std::string FileSystemType(const std::string&) override { return type; }
};

// One row of the card rule: what the medium reports, whether a DCIM folder exists, the state of
// the switch, and the answer wanted from CanModifyPath.
struct CardCase {
  const char* name;
  bool removable, ejectable;
  const char* type;
  bool dcim, allow;
  bool expected;
};

TEST(Volumes, CanModifyPathProtectsCameraCards) {
  // A path is refused only when the medium is removable and ejectable, has one of the three listed
  // FAT type names, holds DCIM, and the switch is off. From "switch on" down, each row changes one
  // of these against the first row and so becomes modifiable.
  const CardCase cases[] = {
      {"card", true, true, "vfat", true, false, false},
      {"msdos card", true, true, "msdos", true, false, false},
      {"exfat card", true, true, "exfat", true, false, false},
      {"switch on", true, true, "vfat", true, true, true},
      {"no DCIM", true, true, "vfat", false, false, true},
      {"ext4", true, true, "ext4", true, false, true},
      {"not ejectable", true, false, "vfat", true, false, true},
      {"not removable", false, true, "vfat", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = sktest::MakeTempDir("card") + "/";
    if (c.dcim) {
      // Fails if DCIM is already there, so each row needs a directory of its own.
      ASSERT_EQ(0, mkdir((root + "DCIM").c_str(), 0755));
    }
    const std::string photo = root + "IMG_0001.JPG";
    sktest::WriteFile(photo, "x");
    FakeVolumes fake;
    fake.root = root;
    fake.removable = c.removable;
    fake.ejectable = c.ejectable;
    fake.type = c.type;
    DiskUtils::SetVolumeInfoSource(&fake);
    DiskUtils::SetAllowCameraDiskModifications(c.allow);
    EXPECT_EQ(c.expected, DiskUtils::CanModifyPath(photo));
    // The card's root follows the same rule as a photo on it.
    EXPECT_EQ(c.expected, DiskUtils::CanModifyPath(root));
    // The fake ends with this pass of the loop, so its pointer has to be withdrawn first.
    DiskUtils::SetVolumeInfoSource(nullptr);
  }
  DiskUtils::SetAllowCameraDiskModifications(false);
}

TEST(Volumes, UnwritablePathIsNeverModifiable) {
  const std::string root = sktest::MakeTempDir("plain") + "/";
  FakeVolumes fake;
  fake.root = root;
  fake.type = "ext4";
  DiskUtils::SetVolumeInfoSource(&fake);
  // With ext4 the card rule does not apply, so a refusal here comes from the path itself, and
  // turning the switch on must not lift it.
  for (bool allow : {false, true}) {
    DiskUtils::SetAllowCameraDiskModifications(allow);
    EXPECT_FALSE(DiskUtils::CanModifyPath(root + "missing/file.jpg"));
    if (geteuid() != 0) {  // root writes through permission bits
      const std::string ro = root + "ro.jpg";
      sktest::WriteFile(ro, "x");
      ASSERT_EQ(0, chmod(ro.c_str(), 0444));
      EXPECT_FALSE(DiskUtils::CanModifyPath(ro));
    }
  }
  DiskUtils::SetAllowCameraDiskModifications(false);
  DiskUtils::SetVolumeInfoSource(nullptr);
}

TEST(Volumes, ParseMountInfoDecodesEscapesAndSkipsBadLines) {
  // \040 is octal for 32, a space. The first line has the optional field master:1 before the dash
  // and the third has none, so type and source must be found from the dash, not by a fixed column.
  // The last line ends at the dash and is dropped.
  const std::string text =
      "36 35 98:0 /mnt1 /mnt/my\\040card rw,noatime master:1 - vfat /dev/sdb1 rw,errors=continue\n"
      "garbage line\n"
      "37 35 0:5 / /srv rw - nfs4 server:/export rw\n"
      "38 35 0:6 / /x rw shared:2 -\n";
  const auto t = DiskUtils::ParseMountInfo(text);
  ASSERT_EQ(2u, t.size());
  EXPECT_EQ("/mnt/my card", t[0].mountPoint);
  EXPECT_EQ("vfat", t[0].fsType);
  EXPECT_EQ("/dev/sdb1", t[0].source);
  EXPECT_EQ("/srv", t[1].mountPoint);
  EXPECT_EQ("nfs4", t[1].fsType);
  EXPECT_EQ("server:/export", t[1].source);
}

TEST(Volumes, MountedVolumeComparesExactly) {
  EXPECT_TRUE(DiskUtils::IsMountedVolume("/"));
  EXPECT_FALSE(DiskUtils::IsMountedVolume(""));
  const auto table = DiskUtils::ReadMountTable();
  for (const auto& m : table) {
    // The root's name is already a slash, so the check with an added slash needs another mount.
    // One is enough, and with none the loop checks nothing.
    if (m.mountPoint == "/") continue;
    EXPECT_TRUE(DiskUtils::IsMountedVolume(m.mountPoint));
    EXPECT_FALSE(DiskUtils::IsMountedVolume(m.mountPoint + "/"));
    break;
  }
}

TEST(Volumes, ListedVolumesMatchStatvfs) {
  std::vector<DiskUtils::VolInfo> volumes;
  volumes.push_back({});  // the list is appended to, not cleared
  DiskUtils::GetVolumes(volumes);
  ASSERT_GE(volumes.size(), 2u);
  for (size_t i = 1; i < volumes.size(); ++i) {
    const auto& v = volumes[i];
    const std::string path = v.GetPath();
    SCOPED_TRACE(path);
    // Searching backwards from position 0 can match only at the start, so 0 means "begins with".
    EXPECT_EQ(0u, path.rfind("/", 0));
    EXPECT_NE(0u, path.rfind("/proc", 0));
    EXPECT_NE(0u, path.rfind("/sys/", 0));
    EXPECT_LE(v.freeBytes, v.totalBytes);
    struct statvfs sv {};
    ASSERT_EQ(0, statvfs(path.c_str(), &sv));
    // f_blocks counts units of f_frsize. The cast widens before the multiplication, which could
    // overflow where the fields are 32 bits.
    EXPECT_EQ(uint64_t(sv.f_blocks) * sv.f_frsize, v.totalBytes);
  }
}

TEST(Volumes, RecordOfUnmountedDeviceKeepsOnlyRelativePath) {
  DiskUtils::VolInfo v;
  // No mount point can be found for this device, so nothing is put before the relative path.
  v.device = "/dev/no-such-device-here";
  v.relativePath = "DCIM/100CANON/";
  EXPECT_EQ("DCIM/100CANON/", v.GetPath());

  DiskUtils::VolInfo tmp;
  const std::string dir = sktest::MakeTempDir("vol");
  ASSERT_TRUE(tmp.Init(dir));
  EXPECT_FALSE(tmp.device.empty());
  EXPECT_EQ(dir + "/", tmp.GetPath());
  EXPECT_FALSE(tmp.GetDisplayName().empty());
}

TEST(Volumes, SpaceAndDeviceName) {
  uint64_t freeBytes = 7, totalBytes = 7;
  // This call only has to return; the values checked below come from the call for the root.
  DiskUtils::GetVolumeSpace("/no/such/volume/\x01", freeBytes, totalBytes);
  DiskUtils::GetVolumeSpace("/", freeBytes, totalBytes);
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  std::string name;
  EXPECT_TRUE(DiskUtils::GetVolumeDeviceName("/", name));
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(std::string::npos, name.find('/'));
  EXPECT_FALSE(DiskUtils::IsNetworkVolume(sktest::TempRoot()));
  EXPECT_FALSE(DiskUtils::IsOpticalDisc(sktest::TempRoot()));
}

}  // namespace
