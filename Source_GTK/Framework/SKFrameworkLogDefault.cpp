#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"

void SKFrameworkLogDefault(const char* file, int line, const char* message) {
  if (SKLogIsEnabled()) SKLogMessage(file, line, "$Revision$", message);
}
