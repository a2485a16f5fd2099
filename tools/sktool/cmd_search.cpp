// sktool search: a metadata search over folders as a search document runs it, with
// the result paths, the count at the end of the gathering and, with --live, the
// count after every later change.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KIV/KIV.h"
#include "Search/SKMetadataQuery.h"
#include "Sktool.h"

namespace {

// Runs a metadata query on a GLib main loop and prints what the query reports to its delegate. The
// command starts the image library and the attribute store, connects a printer to the query and
// runs the loop. Without live mode the end of the gathering quits the loop; with it a timer does.
// The printer and query sit in an inner block, so both are gone before the image library stops.
class Printer : public VTSpotlightQueryDelegate {
 public:
  explicit Printer(GMainLoop* loop, bool live) : m_loop(loop), m_live(live) {}
  void QueryDidFinish(VTSpotlightQuery* query) override {
    // Only the first finish prints the list; a repeated call would print every path again.
    if (m_finished) return;
    m_finished = true;
    const size_t count = query->ResultCount();
    // The paths stop at kSKMaxSearchResults, but the count printed after them is the full one.
    for (size_t i = 0; i < count && i < kSKMaxSearchResults; ++i)
      std::printf("%s\n", query->ItemPathAtResultIndex(i).c_str());
    std::printf("finished: %zu\n", count);
    std::fflush(stdout);
    if (!m_live) g_main_loop_quit(m_loop);
  }
  void QueryDidUpdate(VTSpotlightQuery* query) override {
    std::printf("update: %zu\n", query->ResultCount());
    std::fflush(stdout);
  }

 private:
  GMainLoop* m_loop;
  bool m_live;
  bool m_finished = false;
};

}  // namespace

SKTOOL_COMMAND(CmdSearch, "search",
               "search --folder DIR... --query TEXT [--live SECONDS]  -- the photos below the folders whose "
               "metadata matches the query: each path, \"finished: N\", then with --live \"update: N\" after every "
               "change until the seconds have passed") {
  std::vector<std::string> folders;
  // Walked by hand because --folder may occur several times and each value is kept.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--folder") continue;
    if (i + 1 >= args.size()) return sktool::Fail("--folder needs a folder");
    folders.push_back(args[++i]);
  }
  std::string text, liveText;
  if (!sktool::Option(args, "--query", text) || folders.empty())
    return sktool::Fail("usage: search --folder DIR... --query TEXT [--live SECONDS]");
  int live = 0;
  if (sktool::Option(args, "--live", liveText)) {
    char* end = nullptr;
    const long seconds = std::strtol(liveText.c_str(), &end, 10);
    // An empty text parses as 0 and so fails the lower bound; the upper bound is one day.
    if (!end || *end || seconds <= 0 || seconds > 86400) return sktool::Fail("--live needs seconds (1-86400)");
    live = static_cast<int>(seconds);
  }
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  OpenSearchAttributeStore();
  int result = 0;
  {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Printer printer(loop, live > 0);
    SKMetadataQuery query;
    query.SetDelegate(&printer);
    if (!query.CreateQueryWithString(text)) {
      result = sktool::Fail("the query was refused: " + query.LastError());
    } else {
      // The query is given a pointer to the list, which outlives it here.
      query.SetSearchScope(&folders);
      query.ExecuteQuery();
      // The time runs from here, so the gathering counts towards it. The callback fires once and
      // removes itself.
      if (live > 0)
        g_timeout_add_seconds(
            static_cast<guint>(live),
            [](gpointer data) -> gboolean {
              g_main_loop_quit(static_cast<GMainLoop*>(data));
              return G_SOURCE_REMOVE;
            },
            loop);
      g_main_loop_run(loop);
      // The query stops before the loop is released, because the printer holds a plain pointer to
      // that loop.
      query.StopQuery();
    }
    g_main_loop_unref(loop);
  }
  KIVTerminate();
  return result;
}
