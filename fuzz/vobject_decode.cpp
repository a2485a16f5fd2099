// Stored preference blobs are outside bytes: whatever they hold, reading one either
// gives a value or a NuroRuntimeError, and a value read back writes and reads again to
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Settings/nuro_rpc_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  NURO::PROTO::PacketBuf in;
  if (size) in.write(data, size);
  in.rewind();
  NURO::VObject value;
  try {
    NURO::VObject::from_binary(in, static_cast<uint32_t>(size), value, 64);
  } catch (const NURO::NuroRuntimeError&) {
    return 0;
  }
  if (in.cursor() > size) std::abort();

  NURO::PROTO::PacketBuf once;
  try {
    NURO::VObject::to_binary(value, once, 64);
  } catch (const NURO::NuroRuntimeError&) {
    // Keys do not count towards the writer's depth, so anything read writes again.
    std::abort();
  }
  const uint32_t length = once.cursor();
  once.rewind();
  NURO::VObject again;
  NURO::VObject::from_binary(once, length, again, 64);  // must not throw
  NURO::PROTO::PacketBuf twice;
  NURO::VObject::to_binary(again, twice, 64);
  if (twice.cursor() != length || std::memcmp(once.data(), twice.data(), length) != 0) std::abort();
  return 0;
}
