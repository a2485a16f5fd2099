// For tests that run many cases in one process.
#pragma once

// Numbers the next item 1 again; false (and nothing changes) while any item is
// registered, since an id must never be reused.
bool CCachedImageResetIDsForTesting();
