// The FTP client's reply reading and its reply parsers over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Upload/FTPClient.h"

// Feeds the input line by line to the reply assembler, then hands the result to four parsers.
// FTPError counts as a valid refusal, caught step by step so that later parsers still run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string reply;
  try {
    FTPReplyAssembler assembler;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      // The newline stays with its line, and an unterminated tail runs to the end: "ab\ncd" gives
      // ends 3 and 5.
      end = end == std::string::npos ? bytes.size() : end + 1;
      if (assembler.add_line(bytes.substr(at, end - at))) break;
      at = end;
    }
    reply = assembler.text();
    if (!reply.empty() && (reply.back() != '\n' || assembler.code().size() != 3)) __builtin_trap();
    if (reply.size() > FTPReplyAssembler::kMaxReply) __builtin_trap();
  } catch (const FTPError&) {
  }
  // Still empty if the assembler threw, so the parsers get the raw bytes instead.
  if (reply.empty()) reply = bytes;
  try {
    std::string host;
    // Starting at -1 makes a return that never set the port trap.
    int port = -1;
    FTPClient::parse227(reply, host, port);
    if (port < 0 || port > 65535) __builtin_trap();
  } catch (const FTPError&) {
  }
  try {
    const int port = FTPClient::parse229(reply);
    if (port <= 0 || port > 65535) __builtin_trap();
  } catch (const FTPError&) {
  }
  try {
    FTPClient::parse257(reply);
  } catch (const FTPError&) {
  }
  int64_t value = -1;
  if (FTPClient::parse213(reply, value) && value < 0) __builtin_trap();
  return 0;
}
