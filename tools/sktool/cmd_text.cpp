// Text, digest, path and date commands.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "Sktool.h"

// Small commands that hand their arguments or stdin to one Foundation routine and print its
// answer, so that each routine can be tried from a shell. They share no state; a wrong argument
// count or a refused input ends in sktool::Fail before anything is printed.
SKTOOL_COMMAND(CmdMD5, "md5", "md5 TEXT  -- MD5 of the bytes of TEXT, as 32 lower-case hex digits") {
  if (args.size() != 1) return sktool::Fail("usage: md5 TEXT");
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, args[0].data(), args[0].size());
  uint8_t digest[16];
  // The 16 digest bytes become the 32 hex digits that are printed, two for each byte.
  MD5Final(digest, &ctx);
  std::string hex;
  BytesToHex(digest, sizeof digest, hex);
  std::printf("%s\n", hex.c_str());
  return 0;
}

SKTOOL_COMMAND(CmdTextConvert, "text-convert",
               "text-convert --from ENC --to ENC  -- converts stdin to stdout (iconv names, MACROMAN)") {
  std::string from, to;
  if (!sktool::Option(args, "--from", from) || !sktool::Option(args, "--to", to))
    return sktool::Fail("usage: text-convert --from ENC --to ENC");
  // The whole input is read before converting, so a multi-byte character is never cut at a
  // buffer's edge.
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  // The text is converted in place; on failure nothing has been written to stdout.
  if (!ConvertTextEncoding(text, from, to)) return sktool::Fail("cannot convert from " + from + " to " + to);
  // Written by length and without an added newline, so zero bytes, as in UTF-16 output, come
  // through unchanged.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

SKTOOL_COMMAND(CmdDate, "date", "date ISO8601  -- reads a date and writes it back in the program's form") {
  if (args.size() != 1) return sktool::Fail("usage: date ISO8601");
  VTDateTime d;
  bool gotTime = false;
  if (!d.FromISOString(args[0], &gotTime)) return sktool::Fail("not an ISO 8601 date: " + args[0]);
  // The argument is the inverse of gotTime, so a date read without a time of day is not written
  // back with one.
  std::printf("%s\n", d.ToISOString(!gotTime).c_str());
  return 0;
}

SKTOOL_COMMAND(CmdPath, "path", "path OP PATH  -- extension, parent, name, volume-root, parent-folder-name") {
  if (args.size() != 2) return sktool::Fail("usage: path OP PATH");
  const std::string& op = args[0];
  const std::string& p = args[1];
  std::string out;
  if (op == "extension")
    out = PathUtils::GetExtension(p);
  else if (op == "parent")
    out = PathUtils::GetParentPath(p);
  else if (op == "name")
    out = PathUtils::GetLastPathComponent(p);
  else if (op == "volume-root")
    out = PathUtils::GetVolumeRoot(p);
  else if (op == "parent-folder-name")
    out = PathUtils::GetParentFolderName(p);
  else
    return sktool::Fail("unknown path operation: " + op);
  // An operation with an empty result prints an empty line; only an unknown operation is an error.
  std::printf("%s\n", out.c_str());
  return 0;
}
