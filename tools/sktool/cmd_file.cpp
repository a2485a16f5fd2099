// File layer commands: copy, move, span replacement, tail shifting and file information.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIVStatusText.h"
#include "Sktool.h"

namespace {

// Reads a whole decimal number and writes value only on success. Text left over after the digits
// is refused, so "0x10" fails at the x.
bool ParseInt64(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  // Cleared first because strtoll reports overflow only through errno and does not reset it on
  // success.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

// Turns pairs of hex digits into bytes and appends them to out: "0aFF" adds 10 and 255. Empty text
// succeeds with no bytes, as "-" does. After a bad digit the pairs already read stay in out, so
// callers must not use it on failure.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text == "-") return true;  // no bytes
  if (text.size() % 2 != 0) return false;
  // Returns -1 for a character that is not a hex digit, which the loop tests before combining the
  // two halves.
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first digit is the high half: "1f" gives 1 * 16 + 15 = 31.
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// The work and its result come from FILECopyFile; a status other than kFILENoErr is turned into
// text and becomes the command's failure.
SKTOOL_COMMAND(CmdCopy, "copy", "copy SRC DST  -- copies a file with its permissions, times and user attributes") {
  if (args.size() != 2) return sktool::Fail("usage: copy SRC DST");
  int status = FILECopyFile(args[0].c_str(), args[1].c_str());
  if (status != kFILENoErr) return sktool::Fail("copy failed: " + KIVStatusText(status));
  return 0;
}

SKTOOL_COMMAND(CmdMove, "move", "move SRC DST  -- moves a file; never replaces an existing DST") {
  if (args.size() != 2) return sktool::Fail("usage: move SRC DST");
  int status = FILEMoveFile(args[0].c_str(), args[1].c_str());
  if (status != kFILENoErr) return sktool::Fail("move failed: " + KIVStatusText(status));
  return 0;
}

// LENGTH and the number of new bytes are independent, so the file can grow or shrink: LENGTH 4
// with "-" removes four bytes, and LENGTH 0 with "0aff" inserts two.
SKTOOL_COMMAND(CmdReplaceSpan, "replace-span",
               "replace-span FILE OFFSET LENGTH HEXBYTES  -- replaces LENGTH bytes at OFFSET by HEXBYTES ('-' for none)") {
  if (args.size() != 4) return sktool::Fail("usage: replace-span FILE OFFSET LENGTH HEXBYTES");
  int64_t offset = 0, length = 0;
  if (!ParseInt64(args[1], offset) || offset < 0) return sktool::Fail("bad OFFSET: " + args[1]);
  // The upper bound keeps the cast to uint32_t below exact; a larger number would be cut to its
  // low 32 bits and replace a different span.
  if (!ParseInt64(args[2], length) || length < 0 || length > UINT32_MAX) return sktool::Fail("bad LENGTH: " + args[2]);
  std::vector<uint8_t> bytes;
  if (!ParseHex(args[3], bytes) || bytes.size() > UINT32_MAX) return sktool::Fail("bad HEXBYTES: " + args[3]);
  int status = FILEReplaceDataInFile(args[0].c_str(), offset, static_cast<uint32_t>(length),
                                     static_cast<uint32_t>(bytes.size()), bytes.data());
  if (status != kFILENoErr) return sktool::Fail("replace-span failed: " + KIVStatusText(status));
  return 0;
}

// The range is half open: START 10 and END 20 cover ten bytes, 10 to 19. SHIFT may be negative but
// must fit 32 signed bits, because it is cast to int32_t for the call.
SKTOOL_COMMAND(CmdMakeRoom, "make-room", "make-room FILE START END SHIFT  -- moves the bytes [START, END) by SHIFT") {
  if (args.size() != 4) return sktool::Fail("usage: make-room FILE START END SHIFT");
  int64_t start = 0, end = 0, shift = 0;
  if (!ParseInt64(args[1], start) || !ParseInt64(args[2], end) || !ParseInt64(args[3], shift) || shift < INT32_MIN ||
      shift > INT32_MAX)
    return sktool::Fail("bad START, END or SHIFT");
  // "r+b" opens an existing file for reading and writing and keeps its contents.
  VTFILE* file = vtfopen(args[0].c_str(), "r+b", false, true);
  if (!file) return sktool::Fail("cannot open " + args[0]);
  int status = FILEMakeRoomInFile(file, start, end, static_cast<int32_t>(shift));
  // Closed before the status is examined, so the failure return does not leave the file open.
  vtfclose(file);
  if (status != kFILENoErr) return sktool::Fail("make-room failed: " + KIVStatusText(status));
  return 0;
}

// The sizes, times and bits come from one GetFileInfo call, while the lock state and the volume
// type are asked for separately by path.
SKTOOL_COMMAND(CmdFileInfo, "file-info", "file-info PATH  -- sizes, times, access and kind bits of PATH") {
  if (args.size() != 1) return sktool::Fail("usage: file-info PATH");
  DiskUtils::FileInfo info;
  if (!DiskUtils::GetFileInfo(info, args[0])) return sktool::Fail("cannot examine " + args[0]);
  // The casts match %lld whatever integer type the fields have.
  std::printf("data size: %lld\n", static_cast<long long>(info.dataSize));
  std::printf("resource size: %lld\n", static_cast<long long>(info.resourceSize));
  std::printf("creation time: %lld\n", static_cast<long long>(info.creationTime));
  std::printf("modification time: %lld\n", static_cast<long long>(info.modificationTime));
  std::printf("access bits: 0x%02x\n", info.accessBits);
  std::printf("kind bits: 0x%02x\n", info.kindBits);
  std::printf("locked: %d\n", DiskUtils::IsLocked(args[0]) ? 1 : 0);
  std::printf("volume type: %s\n", DiskUtils::GetVolumeTypeName(args[0]).c_str());
  return 0;
}
