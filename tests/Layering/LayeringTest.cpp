// The tree's walls: every #include of Source, Source_GTK and tools stays inside what
// the including folder's target links, and so does every include of the tree that a
// program of tests, fuzz or bench makes; the targets link without cycles, and a folder
// edits only its own link list. The link graph is the one CMake configured
// (cmake/SkardaLayering.cmake writes it beside the build), so a new folder is held to
// the same rules without anyone listing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kRoots = {"Source", "Source_GTK", "tools"};
// The programs that test and measure the tree: no floor of the map, nothing links them.
const std::vector<std::string> kProgramRoots = {"tests", "fuzz", "bench"};

struct Target {
  std::string type;
  std::string folder;
  std::set<std::string> deps;     // declared by the folder that owns the target
  std::set<std::string> foreign;  // added to its link list from another folder
  std::set<std::string> headers;  // used through their headers only, not linked
  std::set<std::string> sources;
};

struct Graph {
  std::map<std::string, Target> targets;
  std::map<std::string, std::vector<std::string>> byFolder;
  std::map<std::string, std::set<std::string>> compiledBy;
};

Graph ParseGraph(const std::string& text) {
  Graph g;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string field;
    std::istringstream fields(line);
    while (std::getline(fields, field, '\t')) f.push_back(field);
    if (f.size() == 4 && f[0] == "target") {
      g.targets[f[1]].type = f[2];
      g.targets[f[1]].folder = f[3];
      g.byFolder[f[3]].push_back(f[1]);
    } else if (f.size() == 3 && f[0] == "dep") {
      g.targets[f[1]].deps.insert(f[2]);
    } else if (f.size() == 3 && f[0] == "foreign") {
      g.targets[f[1]].foreign.insert(f[2]);
    } else if (f.size() == 3 && f[0] == "headers") {
      g.targets[f[1]].headers.insert(f[2]);
    } else if (f.size() == 3 && f[0] == "source") {
      g.targets[f[1]].sources.insert(f[2]);
      g.compiledBy[f[2]].insert(f[1]);
    }
  }
  return g;
}

// Every edge, whoever declared it: what the linker sees, and the headers a target
// takes from another without linking it.
std::set<std::string> Edges(const Graph& g, const std::string& t) {
  std::set<std::string> out;
  const auto it = g.targets.find(t);
  if (it == g.targets.end()) return out;
  out.insert(it->second.deps.begin(), it->second.deps.end());
  out.insert(it->second.foreign.begin(), it->second.foreign.end());
  out.insert(it->second.headers.begin(), it->second.headers.end());
  return out;
}

std::set<std::string> Closure(const Graph& g, const std::string& t) {
  std::set<std::string> seen;
  std::vector<std::string> todo = {t};
  while (!todo.empty()) {
    const std::string at = todo.back();
    todo.pop_back();
    for (const std::string& d : Edges(g, at))
      if (seen.insert(d).second) todo.push_back(d);
  }
  return seen;
}

// Strongly connected sets of more than one target, or a target linking itself.
std::vector<std::set<std::string>> Cycles(const Graph& g) {
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::set<std::string>> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    for (const std::string& w : Edges(g, v)) {
      if (!g.targets.count(w)) continue;
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.count(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::set<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      component.insert(w);
    } while (w != v);
    if (component.size() > 1 || Edges(g, v).count(v)) out.push_back(component);
  };
  for (const auto& [name, target] : g.targets)
    if (!index.count(name)) visit(name);
  return out;
}

std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::vector<std::string> CycleViolations(const Graph& g, const std::set<std::string>& known) {
  std::vector<std::string> out;
  bool knownSeen = known.empty();
  for (const std::set<std::string>& c : Cycles(g)) {
    if (c == known) {
      knownSeen = true;
      continue;
    }
    std::string edges;
    for (const std::string& a : c)
      for (const std::string& b : Edges(g, a))
        if (c.count(b)) edges += "\n    " + a + " (" + g.targets.at(a).folder + ") links " + b;
    out.push_back("the targets " + Join(c) + " link each other in a cycle:" + edges);
  }
  if (!knownSeen)
    out.push_back("the known cycle between " + Join(known) +
                  " is gone or has changed: take its exception off (or mend the new cycle)");
  return out;
}

// The folder a file belongs to: the nearest one that declares targets.
std::string FolderOf(const Graph& g, const std::string& file) {
  for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path())
    if (g.byFolder.count(p.string())) return p.string();
  return "";
}

// The targets a file is part of: those of its folder that compile it, else (a header)
// the folder's libraries.
std::set<std::string> OwnersOf(const Graph& g, const std::string& file) {
  const std::string folder = FolderOf(g, file);
  if (folder.empty()) return {};
  std::set<std::string> own, libraries, all;
  const auto compiled = g.compiledBy.find(file);
  for (const std::string& t : g.byFolder.at(folder)) {
    all.insert(t);
    if (compiled != g.compiledBy.end() && compiled->second.count(t)) own.insert(t);
    const std::string& type = g.targets.at(t).type;
    if (type != "EXECUTABLE" && type != "MODULE_LIBRARY") libraries.insert(t);
  }
  if (!own.empty()) return own;
  return libraries.empty() ? all : libraries;
}

// Targets of other folders that compile the file into themselves.
std::set<std::string> BorrowersOf(const Graph& g, const std::string& file) {
  std::set<std::string> out;
  const auto compiled = g.compiledBy.find(file);
  if (compiled == g.compiledBy.end()) return out;
  const std::string folder = FolderOf(g, file);
  for (const std::string& t : compiled->second)
    if (g.targets.at(t).folder != folder) out.insert(t);
  return out;
}

bool Under(const std::vector<std::string>& roots, const std::string& file) {
  for (const std::string& r : roots)
    if (file == r || file.rfind(r + "/", 0) == 0) return true;
  return false;
}

bool InRoots(const std::string& file) { return Under(kRoots, file); }
bool InProgramRoots(const std::string& file) { return Under(kProgramRoots, file); }

using Files = std::map<std::string, std::string>;  // path in the tree -> text

// Where an include names a file of the tree, as the compiler finds it: a quoted name
// beside the including file first, then on the include path (the libraries': Source/
// and the tree's top).
std::string Resolve(const std::string& from, const std::string& name, bool quoted,
                    const std::function<bool(const std::string&)>& exists,
                    const std::vector<std::string>& path = {"Source", ""}) {
  std::vector<fs::path> candidates;
  if (quoted) candidates.push_back(fs::path(from).parent_path() / name);
  for (const std::string& dir : path) candidates.push_back(fs::path(dir) / name);
  for (const fs::path& c : candidates) {
    const std::string path = c.lexically_normal().string();
    if (path.rfind("../", 0) != 0 && exists(path)) return path;
  }
  return "";
}

struct Include {
  int line;
  std::string name;    // as written
  std::string target;  // the file of the tree it names; "" outside the tree's folders
};

// The #include lines of a text (a plain scan: a regular expression over a thousand
// files took seconds in the sanitised build).
std::vector<std::pair<int, std::pair<bool, std::string>>> IncludeLines(const std::string& text) {
  std::vector<std::pair<int, std::pair<bool, std::string>>> out;
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t i = at;
    auto blank = [&] { while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i; };
    blank();
    if (i < end && text[i] == '#') {
      ++i;
      blank();
      if (text.compare(i, 7, "include") == 0) {
        i += 7;
        blank();
        if (i < end && (text[i] == '"' || text[i] == '<')) {
          const char close = text[i] == '"' ? '"' : '>';
          const size_t stop = text.find(close, i + 1);
          if (stop != std::string::npos && stop < end)
            out.push_back({number, {close == '"', text.substr(i + 1, stop - i - 1)}});
        }
      }
    }
    at = end + 1;
  }
  return out;
}

std::vector<std::string> IncludeViolations(const Graph& g, const Files& files,
                                           const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> out;
  std::map<std::string, std::vector<Include>> includes;
  for (const auto& [file, text] : files) {
    for (const auto& [number, form] : IncludeLines(text)) {
      std::string target = Resolve(file, form.second, form.first, exists);
      if (!InRoots(target)) target.clear();
      includes[file].push_back({number, form.second, target});
    }
  }

  // The targets each file is compiled into: a source file, those that compile it; a
  // header, those that compile a file of its folder that includes it, else (a header
  // other folders use) its folder's libraries.
  std::map<std::string, std::set<std::string>> users;
  for (const auto& [file, text] : files) {
    if (!g.compiledBy.count(file) || FolderOf(g, file).empty()) continue;
    users[file] = OwnersOf(g, file);
    for (const std::string& b : BorrowersOf(g, file)) users[file].insert(b);
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [file, list] : includes) {
      const auto from = users.find(file);
      if (from == users.end()) continue;
      const std::set<std::string> targets = from->second;
      for (const Include& inc : list) {
        if (inc.target.empty() || g.compiledBy.count(inc.target)) continue;
        if (FolderOf(g, inc.target) != FolderOf(g, file)) continue;
        for (const std::string& t : targets) grew = users[inc.target].insert(t).second || grew;
      }
    }
  }

  std::map<std::string, std::set<std::string>> closures;
  auto closureOf = [&](const std::string& t) -> const std::set<std::string>& {
    auto it = closures.find(t);
    if (it == closures.end()) it = closures.emplace(t, Closure(g, t)).first;
    return it->second;
  };
  for (const auto& [file, text] : files) {
    const std::string folder = FolderOf(g, file);
    if (folder.empty()) {
      out.push_back(file + ": belongs to no target (no folder above it declares one)");
      continue;
    }
    std::set<std::string> fileUsers = users.count(file) ? users[file] : OwnersOf(g, file);
    for (const Include& inc : includes[file]) {
      if (inc.target.empty()) continue;
      const std::string targetFolder = FolderOf(g, inc.target);
      const std::set<std::string> owners = OwnersOf(g, inc.target);
      for (const std::string& t : fileUsers) {
        // The targets of one folder share its files; what those files include is
        // checked for each target that compiles them.
        bool allowed = g.targets.at(t).folder == targetFolder || owners.count(t);
        for (const std::string& o : owners) allowed = allowed || closureOf(t).count(o);
        if (allowed) continue;
        out.push_back(file + ":" + std::to_string(inc.line) + ": " + t + " (" + g.targets.at(t).folder +
                      ") includes \"" + inc.name + "\" of " + (owners.empty() ? "no target" : Join(owners)) +
                      ", which " + t + " does not link; if it is a true downward dependency, add it to the DEPS in " +
                      g.targets.at(t).folder + "/CMakeLists.txt");
      }
    }
  }
  return out;
}

// A program of tests, fuzz or bench links what its own files include: a header of a
// library of the tree belongs to a target of its link closure. The shared core of the
// test build links every library into each program, so a missing edge shows only when
// the tree is built without it. The programs' own headers (the test fixtures) are
// compiled into every program that includes them, so what they include is followed.
std::vector<std::string> ProgramIncludeViolations(const Graph& g, const Files& files,
                                                  const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> out;
  std::map<std::string, std::vector<Include>> includes;
  auto includesOf = [&](const std::string& file) -> const std::vector<Include>& {
    auto it = includes.find(file);
    if (it != includes.end()) return it->second;
    std::vector<Include>& list = includes[file];
    // The test support library puts its folder first on its programs' include path.
    for (const auto& [number, form] : IncludeLines(files.at(file)))
      list.push_back(
          {number, form.second, Resolve(file, form.second, form.first, exists, {"tests/support", "Source", ""})});
    return list;
  };
  for (const auto& [name, program] : g.targets) {
    if (!InProgramRoots(program.folder)) continue;
    std::set<std::string> links = Closure(g, name);
    links.insert(name);
    // Each file the program compiles, with the line that first brought it in.
    std::vector<std::pair<std::string, std::string>> todo;
    std::set<std::string> seen;
    for (const std::string& s : program.sources)
      if (InProgramRoots(s) && files.count(s) && seen.insert(s).second) todo.push_back({s, ""});
    while (!todo.empty()) {
      const auto [file, from] = todo.back();
      todo.pop_back();
      for (const Include& inc : includesOf(file)) {
        if (inc.target.empty()) continue;
        const std::string where = file + ":" + std::to_string(inc.line);
        if (InProgramRoots(inc.target)) {
          if (files.count(inc.target) && seen.insert(inc.target).second)
            todo.push_back({inc.target, from.empty() ? where : from});
          continue;
        }
        if (!InRoots(inc.target)) continue;
        const std::set<std::string> owners = OwnersOf(g, inc.target);
        bool allowed = owners.empty();
        for (const std::string& o : owners) allowed = allowed || links.count(o);
        if (allowed) continue;
        out.push_back(where + ": " + name + " (" + program.folder + ") includes \"" + inc.name + "\" of " +
                      Join(owners) + ", which " + name + " does not link" +
                      (from.empty() ? "" : " (the file is included from " + from + ")") + "; link it in " +
                      program.folder + "/CMakeLists.txt");
      }
    }
  }
  return out;
}

// Link edits of a target from outside its folder: the lines of the CMake files that
// make them, and any the graph shows that no line explains.
std::vector<std::string> ForeignEditViolations(const Graph& g, const Files& cmakeFiles) {
  static const std::regex kLink(R"(\btarget_link_libraries\s*\(\s*([A-Za-z0-9_.+-]+))");
  std::vector<std::string> out;
  std::set<std::string> named;
  for (const auto& [file, text] : cmakeFiles) {
    const std::string folder = fs::path(file).parent_path().string();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find('#'));
      std::smatch m;
      if (!std::regex_search(code, m, kLink)) continue;
      const auto t = g.targets.find(m[1]);
      if (t == g.targets.end() || t->second.folder == folder) continue;
      named.insert(t->first);
      out.push_back(file + ":" + std::to_string(number) + ": " + folder + " edits the link list of " + t->first +
                    ", which " + t->second.folder + " owns: declare the edge in " + t->second.folder +
                    "/CMakeLists.txt");
    }
  }
  for (const auto& [name, t] : g.targets)
    if (!t.foreign.empty() && !named.count(name))
      out.push_back("another folder than " + t.folder + " adds " + Join(t.foreign) + " to the link list of " + name);
  return out;
}

std::string Report(const std::vector<std::string>& violations) {
  std::string out;
  for (const std::string& v : violations) out += v + "\n";
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tree as the build sees it, read once for all cases.
struct Tree {
  Graph graph;
  Files sources, programFiles, cmakeFiles;
  bool loaded = false;
};

const Tree& TheTree() {
  static const Tree tree = [] {
    Tree t;
    const fs::path graph = fs::path(sktest::BuildTree()) / "layering-graph.tsv";
    if (!fs::exists(graph)) return t;
    t.graph = ParseGraph(ReadText(graph));
    const fs::path top = sktest::SourceTree();
    for (const auto* roots : {&kRoots, &kProgramRoots}) {
      for (const std::string& root : *roots) {
        for (const auto& e : fs::recursive_directory_iterator(top / root)) {
          if (!e.is_regular_file()) continue;
          const std::string rel = fs::relative(e.path(), top).string();
          const std::string ext = e.path().extension().string();
          if (e.path().filename() == "CMakeLists.txt" && roots == &kRoots) t.cmakeFiles[rel] = ReadText(e.path());
          if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".inc")
            (roots == &kRoots ? t.sources : t.programFiles)[rel] = ReadText(e.path());
        }
      }
    }
    t.loaded = true;
    return t;
  }();
  return tree;
}

bool ExistsInTree(const std::string& rel) { return fs::is_regular_file(fs::path(sktest::SourceTree()) / rel); }

TEST(LayeringTest, EveryIncludeStaysInsideTheLinkClosure) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  const std::vector<std::string> v = IncludeViolations(tree.graph, tree.sources, ExistsInTree);
  EXPECT_TRUE(v.empty()) << v.size() << " includes reach outside their target's links:\n" << Report(v);
}

TEST(LayeringTest, EveryProgramLinksWhatItIncludes) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  const std::vector<std::string> v = ProgramIncludeViolations(tree.graph, tree.programFiles, ExistsInTree);
  EXPECT_TRUE(v.empty()) << v.size() << " includes of the test programs reach outside their links:\n" << Report(v);
  // The graph holds the programs, this one among them.
  EXPECT_TRUE(tree.graph.targets.count("test_layering_LayeringTest"));
  EXPECT_TRUE(tree.graph.targets.count("sk_testsupport"));
}

TEST(LayeringTest, TargetsLinkWithoutCycles) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  // No cycle is excepted: the format modules sit on the image library, which reaches
  // them only through their procedures and the registration table
  // (Records/KIVFormatCalls.h).
  const std::vector<std::string> v = CycleViolations(tree.graph, {});
  EXPECT_TRUE(v.empty()) << Report(v);
}

TEST(LayeringTest, FoldersEditOnlyTheirOwnLinkLists) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  const std::vector<std::string> v = ForeignEditViolations(tree.graph, tree.cmakeFiles);
  EXPECT_TRUE(v.empty()) << Report(v);
}

// A folder the graph missed would pass every check above unseen.
TEST(LayeringTest, TheGraphHoldsEveryFolderThatDeclaresATarget) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  static const std::regex kDeclares(R"(^\s*(sk_library|add_library|add_executable|sktool_program)\s*\()");
  std::string missing;
  for (const auto& [file, text] : tree.cmakeFiles) {
    std::istringstream in(text);
    std::string line;
    bool declares = false;
    while (std::getline(in, line)) declares = declares || std::regex_search(line, kDeclares);
    const std::string folder = fs::path(file).parent_path().string();
    if (declares && !tree.graph.byFolder.count(folder)) missing += "  " + folder + "\n";
  }
  EXPECT_TRUE(missing.empty()) << "folders that declare targets but are not in the link graph:\n" << missing;
  EXPECT_GT(tree.graph.targets.size(), 20u);
}

// Source/README.md is the newcomer's map of the floors: a target it does not name is
// a folder nobody has placed on it.
TEST(LayeringTest, TheMapNamesEveryTarget) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  const std::string map = ReadText(fs::path(sktest::SourceTree()) / "Source" / "README.md");
  ASSERT_FALSE(map.empty()) << "Source/README.md is missing";
  std::string missing;
  for (const auto& [name, target] : tree.graph.targets)
    if (!InProgramRoots(target.folder) && map.find("`" + name + "`") == std::string::npos)
      missing += "  " + name + " (" + target.folder + ")\n";
  EXPECT_TRUE(missing.empty()) << "Source/README.md does not name these targets:\n" << missing;
}

// The folder tree draws the floors: a folder sits inside another only when it is on
// a floor above it (a library's modules beside the library), never when the outer
// folder's targets link it, or the tree shows the lower floor reaching up.
std::vector<std::string> NestingViolations(const Graph& g) {
  std::vector<std::string> out;
  for (const auto& [inner, innerTargets] : g.byFolder) {
    if (InProgramRoots(inner)) continue;
    for (fs::path p = fs::path(inner).parent_path(); !p.empty(); p = p.parent_path()) {
      const auto outer = g.byFolder.find(p.string());
      if (outer == g.byFolder.end()) continue;
      for (const std::string& above : outer->second)
        for (const std::string& below : innerTargets)
          if (Closure(g, above).count(below))
            out.push_back(inner + " (" + below + ") sits inside " + outer->first + ", whose " + above +
                          " links it: move it beside the folders of its floor");
    }
  }
  return out;
}

TEST(LayeringTest, NoFolderSitsInsideAFolderAboveIt) {
  const Tree& tree = TheTree();
  ASSERT_TRUE(tree.loaded) << "no link graph beside the build: configure the tree again";
  const std::vector<std::string> v = NestingViolations(tree.graph);
  EXPECT_TRUE(v.empty()) << Report(v);
}

// The checks themselves, on small trees made up here.
struct CheckCase {
  const char* name;
  const char* graph;
  Files files;
  std::vector<std::string> expected;  // words of each violation, in order; none: clean
};

std::vector<std::string> AllViolations(const CheckCase& c) {
  const Graph g = ParseGraph(c.graph);
  Files sources, programFiles, cmakeFiles;
  for (const auto& [path, text] : c.files)
    (fs::path(path).filename() == "CMakeLists.txt" ? cmakeFiles
     : InProgramRoots(path)                         ? programFiles
                                                    : sources)[path] = text;
  auto exists = [&](const std::string& p) { return c.files.count(p) > 0; };
  std::vector<std::string> all = IncludeViolations(g, sources, exists);
  for (const std::string& v : ProgramIncludeViolations(g, programFiles, exists)) all.push_back(v);
  for (const std::string& v : CycleViolations(g, {})) all.push_back(v);
  for (const std::string& v : ForeignEditViolations(g, cmakeFiles)) all.push_back(v);
  for (const std::string& v : NestingViolations(g)) all.push_back(v);
  return all;
}

const char kTwoFloors[] =
    "target\tlow\tINTERFACE_LIBRARY\tSource/Low\n"
    "target\thigh\tINTERFACE_LIBRARY\tSource/High\n"
    "dep\thigh\tlow\n";

// Three floors and the programs that test them.
const char kPrograms[] =
    "target\tlow\tINTERFACE_LIBRARY\tSource/Low\n"
    "target\thigh\tINTERFACE_LIBRARY\tSource/High\n"
    "target\ttop\tINTERFACE_LIBRARY\tSource_GTK/Top\n"
    "dep\thigh\tlow\ndep\ttop\thigh\n"
    "target\tsk_testsupport\tSTATIC_LIBRARY\ttests\n"
    "dep\tsk_testsupport\tlow\nsource\tsk_testsupport\ttests/support/TestSupport.cpp\n"
    "target\ttest_high_A\tEXECUTABLE\ttests\n"
    "dep\ttest_high_A\tsk_testsupport\ndep\ttest_high_A\thigh\nsource\ttest_high_A\ttests/High/ATest.cpp\n"
    "target\ttest_top_C\tEXECUTABLE\ttests\n"
    "dep\ttest_top_C\tsk_testsupport\ndep\ttest_top_C\ttop\nsource\ttest_top_C\ttests/Top/CTest.cpp\n"
    "target\tfuzzseeds_x\tEXECUTABLE\tfuzz\n"
    "dep\tfuzzseeds_x\tlow\nsource\tfuzzseeds_x\tfuzz/x.cpp\n";

TEST(LayeringTest, TheChecksFindEachKindOfBreach) {
  const std::vector<CheckCase> cases = {
      {"downward include", kTwoFloors,
       {{"Source/High/A.cpp", "#include \"Low/B.h\"\n"}, {"Source/Low/B.h", ""}}, {}},
      {"upward include", kTwoFloors,
       {{"Source/Low/B.cpp", "// x\n#include \"High/A.h\"\n"}, {"Source/High/A.h", ""}},
       {"Source/Low/B.cpp:2: low (Source/Low) includes \"High/A.h\" of high, which low does not link"}},
      {"include beside the file",
       kTwoFloors, {{"Source/Low/B.cpp", "#include \"B.h\"\n"}, {"Source/Low/B.h", ""}}, {}},
      {"include through a path of the top", kTwoFloors,
       {{"Source/Low/B.cpp", "#include \"Source/High/A.h\"\n"}, {"Source/High/A.h", ""}},
       {"Source/Low/B.cpp:1: low (Source/Low) includes \"Source/High/A.h\" of high"}},
      {"angle include of a folder's header", kTwoFloors,
       {{"Source/Low/B.cpp", "#include <High/A.h>\n"}, {"Source/High/A.h", ""}},
       {"includes \"High/A.h\" of high"}},
      {"include through a further floor",
       "target\ta\tINTERFACE_LIBRARY\tSource/A\ntarget\tb\tINTERFACE_LIBRARY\tSource/B\n"
       "target\tc\tINTERFACE_LIBRARY\tSource/C\ndep\ta\tb\ndep\tb\tc\n",
       {{"Source/A/X.cpp", "#include \"C/Z.h\"\n"}, {"Source/C/Z.h", ""}}, {}},
      {"file of no folder", kTwoFloors, {{"Source/Loose.cpp", ""}}, {"Source/Loose.cpp: belongs to no target"}},
      {"cycle",
       "target\ta\tINTERFACE_LIBRARY\tSource/A\ntarget\tb\tINTERFACE_LIBRARY\tSource/B\n"
       "dep\ta\tb\ndep\tb\ta\n",
       {}, {"the targets a, b link each other in a cycle"}},
      {"link edit from below",
       "target\tlow\tINTERFACE_LIBRARY\tSource/Low\ntarget\thigh\tINTERFACE_LIBRARY\tSource/High\n"
       "foreign\thigh\tlow\n",
       {{"Source/Low/CMakeLists.txt", "sk_library(low)\n# target_link_libraries(high x)\n"
                                      "  target_link_libraries(high PUBLIC low)\n"}},
       {"Source/Low/CMakeLists.txt:3: Source/Low edits the link list of high, which Source/High owns"}},
      {"file of another folder compiled into a program",
       "target\tfmt\tINTERFACE_LIBRARY\tSource/Fmt\ntarget\tprobe\tEXECUTABLE\ttools/probe\n"
       "source\tfmt\tSource/Fmt/Open.cpp\nsource\tprobe\tSource/Fmt/Open.cpp\nsource\tprobe\ttools/probe/main.cpp\n",
       {{"tools/probe/main.cpp", "#include \"Fmt/Open.h\"\n"},
        {"Source/Fmt/Open.cpp", "#include \"Fmt/Open.h\"\n"},
        {"Source/Fmt/Open.h", ""}},
       {"Source/Fmt/Open.cpp:1: probe (tools/probe) includes \"Fmt/Open.h\" of fmt, which probe does not link",
        "tools/probe/main.cpp:1: probe (tools/probe) includes \"Fmt/Open.h\" of fmt"}},
      {"the same, its headers declared",
       "target\tfmt\tINTERFACE_LIBRARY\tSource/Fmt\ntarget\tprobe\tEXECUTABLE\ttools/probe\n"
       "target\tbase\tINTERFACE_LIBRARY\tSource/Base\ntarget\ttop\tINTERFACE_LIBRARY\tSource/Top\n"
       "headers\tprobe\tfmt\ndep\tfmt\tbase\n"
       "source\tfmt\tSource/Fmt/Open.cpp\nsource\tprobe\tSource/Fmt/Open.cpp\nsource\tprobe\ttools/probe/main.cpp\n",
       {{"tools/probe/main.cpp", "#include \"Fmt/Open.h\"\n"},
        {"Source/Fmt/Open.cpp", "#include \"Fmt/Open.h\"\n#include \"Base/B.h\"\n#include \"Top/T.h\"\n"},
        {"Source/Fmt/Open.h", ""}, {"Source/Base/B.h", ""}, {"Source/Top/T.h", ""}},
       {"Source/Fmt/Open.cpp:3: fmt (Source/Fmt) includes \"Top/T.h\" of top",
        "Source/Fmt/Open.cpp:3: probe (tools/probe) includes \"Top/T.h\" of top"}},
      {"a folder's header that only its program may use",
       "target\tgui\tINTERFACE_LIBRARY\tSource_GTK/Gui\ntarget\tcmds\tOBJECT_LIBRARY\ttools/t\n"
       "target\tt\tEXECUTABLE\ttools/t\ntarget\ttgui\tEXECUTABLE\ttools/t\ndep\tt\tcmds\n"
       "dep\ttgui\tcmds\ndep\ttgui\tgui\nsource\tcmds\ttools/t/cmd.cpp\n"
       "source\ttgui\ttools/t/cmd_ui.cpp\nsource\tt\ttools/t/main.cpp\nsource\ttgui\ttools/t/main.cpp\n",
       {{"tools/t/cmd_ui.cpp", "#include \"Display.h\"\n"},
        {"tools/t/Display.h", "#include \"Source_GTK/Gui/W.h\"\n"},
        {"tools/t/main.cpp", "#include \"Cmds.h\"\n"},
        {"tools/t/Cmds.h", ""},
        {"tools/t/cmd.cpp", "#include \"Display.h\"\n"},
        {"Source_GTK/Gui/W.h", ""}},
       {"tools/t/Display.h:1: cmds (tools/t) includes \"Source_GTK/Gui/W.h\" of gui, which cmds does not link"}},
      {"module of a folder using the folder's interface header",
       "target\tfw\tINTERFACE_LIBRARY\tSource_GTK/Fw\ntarget\tplugin\tMODULE_LIBRARY\tSource_GTK/Fw\n"
       "source\tfw\tSource_GTK/Fw/Loader.cpp\nsource\tplugin\tSource_GTK/Fw/Plugin/Impl.cpp\n",
       {{"Source_GTK/Fw/Plugin/Impl.cpp", "#include \"Source_GTK/Fw/Module.h\"\n"},
        {"Source_GTK/Fw/Loader.cpp", "#include \"Source_GTK/Fw/Module.h\"\n"},
        {"Source_GTK/Fw/Module.h", "#include <gtk/gtk.h>\n"}},
       {}},
      {"test program including what it links, through its links and the support library", kPrograms,
       {{"tests/High/ATest.cpp", "#include \"High/H.h\"\n#include \"Low/L.h\"\n#include \"TestSupport.h\"\n"
                                 "#include <gtest/gtest.h>\n#include \"Fixture.h\"\n"},
        {"tests/support/TestSupport.h", "#include \"Low/L.h\"\n#include \"Fixture.h\"\n"},
        {"tests/support/Fixture.h", "#include \"TestSupport.h\"\n#include \"High/H.h\"\n"},
        {"Source/High/H.h", ""}, {"Source/Low/L.h", ""}},
       {}},
      {"test program including a library it does not link", kPrograms,
       {{"tests/High/ATest.cpp", "#include \"High/H.h\"\n#include \"Source_GTK/Top/T.h\"\n"},
        {"Source/High/H.h", ""}, {"Source_GTK/Top/T.h", ""}},
       {"tests/High/ATest.cpp:2: test_high_A (tests) includes \"Source_GTK/Top/T.h\" of top, which test_high_A "
        "does not link; link it in tests/CMakeLists.txt"}},
      {"test program reaching a library through a fixture it shares", kPrograms,
       {{"tests/High/ATest.cpp", "#include \"tests/support/Fixture.h\"\n"},
        {"tests/Top/CTest.cpp", "#include \"Fixture.h\"\n"},
        {"tests/support/Fixture.h", "#include <map>\n#include \"High/H.h\"\n#include \"Source_GTK/Top/T.h\"\n"},
        {"Source/High/H.h", ""}, {"Source_GTK/Top/T.h", ""}},
       {"tests/support/Fixture.h:3: test_high_A (tests) includes \"Source_GTK/Top/T.h\" of top, which test_high_A "
        "does not link (the file is included from tests/High/ATest.cpp:1)"}},
      {"header beside the test, and the support library's own file", kPrograms,
       {{"tests/High/ATest.cpp", "#include \"Local.h\"\n"},
        {"tests/High/Local.h", "\n#include \"Source_GTK/Top/T.h\"\n"},
        {"tests/support/TestSupport.cpp", "#include \"High/H.h\"\n"},
        {"Source/High/H.h", ""}, {"Source_GTK/Top/T.h", ""}},
       {"tests/support/TestSupport.cpp:1: sk_testsupport (tests) includes \"High/H.h\" of high",
        "tests/High/Local.h:2: test_high_A (tests) includes \"Source_GTK/Top/T.h\" of top"}},
      {"floor below inside the folder of a floor above",
       "target\tlib\tINTERFACE_LIBRARY\tSource/Lib\ntarget\trec\tINTERFACE_LIBRARY\tSource/Lib/Rec\n"
       "target\tmods\tINTERFACE_LIBRARY\tSource/Lib/Mods\ndep\tlib\trec\ndep\tmods\tlib\n",
       {}, {"Source/Lib/Rec (rec) sits inside Source/Lib, whose lib links it"}},
      {"fuzz program", kPrograms,
       {{"fuzz/x.cpp", "#include \"Low/L.h\"\n#include \"High/H.h\"\n"},
        {"Source/High/H.h", ""}, {"Source/Low/L.h", ""}},
       {"fuzz/x.cpp:2: fuzzseeds_x (fuzz) includes \"High/H.h\" of high, which fuzzseeds_x does not link; link it in "
        "fuzz/CMakeLists.txt"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> got = AllViolations(c);
    ASSERT_EQ(got.size(), c.expected.size()) << Report(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NE(got[i].find(c.expected[i]), std::string::npos) << got[i];
  }
}

TEST(LayeringTest, TheKnownCycleMustStayExactlyAsListed) {
  const char grown[] =
      "target\tkiv\tINTERFACE_LIBRARY\tSource/KIV\ntarget\tm\tINTERFACE_LIBRARY\tSource/M\n"
      "target\tv\tINTERFACE_LIBRARY\tSource/V\ndep\tkiv\tm\ndep\tm\tkiv\ndep\tm\tv\ndep\tv\tkiv\n";
  const std::vector<std::string> v = CycleViolations(ParseGraph(grown), {"kiv", "m"});
  ASSERT_EQ(v.size(), 2u) << Report(v);
  EXPECT_NE(v[0].find("the targets kiv, m, v link each other"), std::string::npos) << v[0];
  EXPECT_NE(v[1].find("the known cycle between kiv, m is gone or has changed"), std::string::npos) << v[1];
  const char same[] =
      "target\tkiv\tINTERFACE_LIBRARY\tSource/KIV\ntarget\tm\tINTERFACE_LIBRARY\tSource/M\n"
      "dep\tkiv\tm\ndep\tm\tkiv\n";
  EXPECT_TRUE(CycleViolations(ParseGraph(same), {"kiv", "m"}).empty());
}

}  // namespace
