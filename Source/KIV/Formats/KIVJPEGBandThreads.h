// The threads a JPEG decode borrows to decode its bands at once: one small pool for
// the process, as many threads as the cores it may run on less one. A decode takes
// helpers only for cores no other decode holds (its own thread counts as one), so
// that image-cache workers already decoding on every core get none and each decode
// runs on its own thread as before.
#pragma once

#include <functional>

namespace kiv_jpeg_bands {

// The cores this process may run on (its CPU affinity), at least 1.
int UsableCores();

// Held for the length of a decode: the decodes under way, helpers included.
class DecodeSlot {
 public:
  DecodeSlot();
  ~DecodeSlot();
  DecodeSlot(const DecodeSlot&) = delete;
  DecodeSlot& operator=(const DecodeSlot&) = delete;
};

// Reserves up to `wanted` helpers among the cores no decode holds now (their slots
// taken at once, so that decodes starting together do not count the same cores);
// how many it reserved, 0 when the cores are busy.
int ReserveHelpers(int wanted);

// Whether a helper could be reserved now.
bool AnyCoreFree();

// Runs `work` on a pool thread with one of the reserved slots, given back after it.
void RunOnHelper(std::function<void()> work);

}  // namespace kiv_jpeg_bands
