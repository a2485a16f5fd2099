// The only file that gets the checkout's commit count and short id from the build,
// so a new commit recompiles nothing else.
#include <string>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

#ifndef SK_BUILD_COUNT
#define SK_BUILD_COUNT 0
#endif
#ifndef SK_BUILD_ID
#define SK_BUILD_ID unknown
#endif
#define SK_BUILD_STRINGIFY2(x) #x
#define SK_BUILD_STRINGIFY(x) SK_BUILD_STRINGIFY2(x)

std::string SKGetBuildText() {
  return StringPrintf("build %d (%s)", int(SK_BUILD_COUNT), SK_BUILD_STRINGIFY(SK_BUILD_ID));
}

std::string SKGetVersionLine() {
  return StringPrintf("Skarda version %d.%d.%d.%d %s\n", 5, 0, 0, 0, SKGetBuildText().c_str());
}
