// sktool prefs: values of the preferences database in the preferences folder, read
// and written through the key-value store.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/VTKeyValueDB.h"
#include "Settings/nuro_rpc_proto.h"
#include "Sktool.h"

namespace {

// Lets StorePtr close the database on every way out of a command, early returns included.
// unique_ptr does not call the deleter for a null pointer, so a failed Open closes nothing.
struct StoreCloser {
  void operator()(VTKeyValueDB* db) const { VTKeyValueDB::Close(db); }
};
using StorePtr = std::unique_ptr<VTKeyValueDB, StoreCloser>;

std::string PrefsDBPath() { return PathUtils::AppendPathComponent(GetPreferencesFolder(), kPreferencesDBName); }

// Refuses a number outside 64 bits instead of clamping it: 9223372036854775808 sets ERANGE and
// fails. Text without digits leaves end at its start, so the terminator test catches it. out
// changes only on success.
bool ParseInt(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  out = v;
  return true;
}

// The number must run to the end of the text, so "1.5x" fails because r.ptr stops at the x.
bool ParseDouble(const std::string& text, double& out) {
  // from_chars reads in the C locale whatever LANG says.
  const char* first = text.c_str();
  // from_chars does not accept a leading plus sign, so it is stepped over here and "+2.5" reads as
  // 2.5.
  if (*first == '+') ++first;
  const char* last = text.c_str() + text.size();
  auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last && first != last;
}

// Shows the value in its serialized binary form, two digits a byte with the high half first, so a
// byte of 167 becomes "A7".
std::string Hex(const NURO::VObject& v) {
  NURO::PROTO::PacketBuf buf;
  NURO::VObject::to_binary(v, buf, 64);
  std::string out;
  static const char* digits = "0123456789ABCDEF";
  for (uint32_t i = 0; i < buf.cursor(); ++i) {
    out += digits[buf.data()[i] >> 4];
    out += digits[buf.data()[i] & 15];
  }
  return out;
}

std::string DoubleText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

const char* TypeName(int32_t type) {
  switch (type) {
    case NURO::DT_NIL: return "nil";
    case NURO::DT_INT: return "int";
    case NURO::DT_DOUBLE: return "double";
    case NURO::DT_BOOL: return "bool";
    case NURO::DT_STR: return "string";
    case NURO::DT_HASH: return "hash";
    case NURO::DT_VECTOR: return "array";
    default: return "unknown";
  }
}

// The text passed in completes the phrase "cannot ...", so callers hand over a verb phrase such as
// "store the value of 'KEY'". The result is the exit status for the command to return.
int Refused(const std::string& what) {
  std::fprintf(stderr,
               "sktool: cannot %s: the preferences database refused the change (another program may hold its lock); "
               "nothing was changed\n",
               what.c_str());
  return 1;
}

// Opens the database for this one change and closes it on return. A StoreValue that fails skips
// the flush, and success is reported only after both calls succeed.
int Store(const std::string& key, const NURO::VObject& value) {
  StorePtr db(VTKeyValueDB::Open(PrefsDBPath()));
  if (!db) return sktool::Fail("cannot open the preferences database " + PrefsDBPath());
  // Always committed here, with or without --flush: the close would commit unchecked.
  if (!db->StoreValue(key, value) || !db->Flush(true))
    return Refused("store the value of '" + key + "'");
  return 0;
}

}  // namespace

// In cmd_preferences.cpp.
namespace sktool_preferences {
// Declared by hand, without a header, so a change to either signature in cmd_preferences.cpp has
// to be repeated here.
int Init();
int SaveGroup(const std::string& displayPath);
}  // namespace sktool_preferences

// The first positional argument picks the verb, and each verb checks its own argument count before
// it touches the database. The get, delete and check verbs open their own StorePtr, while the set
// verbs go through Store.
SKTOOL_COMMAND(cmd_prefs, "prefs",
               "prefs set-int|set-double|set-bool|set-str KEY VALUE [--flush] | get KEY | delete KEY [--flush] | "
               "check | init | save-group NAME  -- values of the preferences database; init and save-group as "
               "in \"preferences\"") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty())
    return sktool::Fail("usage: prefs set-int|set-double|set-bool|set-str|get|delete|check|init|save-group ...");
  const std::string& verb = pos[0];

  // init and save-group open the preferences through CPreferences, so they are passed on before
  // this command opens a store of its own.
  if (verb == "init") {
    if (pos.size() != 1) return sktool::Fail("usage: prefs init");
    return sktool_preferences::Init();
  }
  if (verb == "save-group") {
    if (pos.size() != 2) return sktool::Fail("usage: prefs save-group NAME");
    return sktool_preferences::SaveGroup(pos[1]);
  }

  // The verb, not the look of the text, decides the stored type: set-int with 1 stores an integer,
  // set-double with 1 a double and set-str with 1 a string.
  if (verb == "set-int" || verb == "set-double" || verb == "set-bool" || verb == "set-str") {
    if (pos.size() != 3) return sktool::Fail("usage: prefs " + verb + " KEY VALUE [--flush]");
    const std::string& key = pos[1];
    const std::string& text = pos[2];
    if (verb == "set-int") {
      int64_t v = 0;
      if (!ParseInt(text, v)) return sktool::Fail("not a 64-bit integer: '" + text + "'");
      return Store(key, NURO::VObject(v));
    }
    if (verb == "set-double") {
      double v = 0;
      if (!ParseDouble(text, v)) return sktool::Fail("not a number: '" + text + "'");
      return Store(key, NURO::VObject(v));
    }
    if (verb == "set-bool") {
      // Other spellings, such as "yes" or "TRUE", are refused here; otherwise the comparison below
      // would turn them into false.
      if (text != "0" && text != "1" && text != "true" && text != "false")
        return sktool::Fail("not a boolean (0, 1, true, false): '" + text + "'");
      return Store(key, NURO::VObject(text == "1" || text == "true"));
    }
    return Store(key, NURO::VObject(text));
  }

  if (verb == "get") {
    if (pos.size() != 2) return sktool::Fail("usage: prefs get KEY");
    StorePtr db(VTKeyValueDB::Open(PrefsDBPath()));
    if (!db) return sktool::Fail("cannot open the preferences database " + PrefsDBPath());
    NURO::VObject v;
    if (!db->FetchValue(pos[1], v)) {
      std::fprintf(stderr, "sktool: no readable value for key '%s'\n", pos[1].c_str());
      return 1;
    }
    std::printf("type: %s\n", TypeName(v.type()));
    // Nil, hash and array values get no value line; the type line and the hex line below still
    // describe them.
    switch (v.type()) {
      case NURO::DT_INT: std::printf("value: %lld\n", static_cast<long long>(v.as_int())); break;
      case NURO::DT_DOUBLE: std::printf("value: %s\n", DoubleText(v.as_double()).c_str()); break;
      case NURO::DT_BOOL: std::printf("value: %s\n", v.as_bool() ? "true" : "false"); break;
      case NURO::DT_STR: std::printf("value: %s\n", v.str().c_str()); break;
      default: break;
    }
    std::printf("hex: %s\n", Hex(v).c_str());
    return 0;
  }

  if (verb == "delete") {
    if (pos.size() != 2) return sktool::Fail("usage: prefs delete KEY [--flush]");
    StorePtr db(VTKeyValueDB::Open(PrefsDBPath()));
    if (!db) return sktool::Fail("cannot open the preferences database " + PrefsDBPath());
    // The flush is part of the test, so a deletion that could not be committed is reported as
    // refused.
    if (!db->DeleteValue(pos[1]) || !db->Flush(true)) return Refused("delete the value of '" + pos[1] + "'");
    return 0;
  }

  if (verb == "check") {
    StorePtr db(VTKeyValueDB::Open(PrefsDBPath()));
    if (!db) return sktool::Fail("cannot open the preferences database " + PrefsDBPath());
    const bool ok = db->CheckIntegrity();
    std::printf("%s\n", ok ? "ok" : "damaged");
    // The exit status repeats the printed word, so a script can test it without reading the
    // output.
    return ok ? 0 : 1;
  }

  return sktool::Fail("unknown prefs command '" + verb + "'");
}
