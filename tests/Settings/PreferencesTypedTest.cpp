// Typed access of the preferences object: what the setters store, how the getters
// convert, the binary-data capacity rule, document mode with its fallback on the
// user defaults, application mapping and the answers after termination.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ScopedProgramService.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

using NURO::VObject;

namespace {

using sktest::PrefsPtr;
using sktest::StorePrefs;

// Callers pass bare key=value lines, which land under the one [Skarda] heading.
void WriteUserDefaults(const std::string& body) {
  const std::string folder = GetPreferencesFolder();
  MakeFolderPath(folder);
  sktest::WriteFile(folder + kNativePreferencesFileName, "[Skarda]\n" + body);
}

}  // namespace

// The values are checked twice: first as raw objects fetched from the store, which shows the
// stored kind, then through the typed getters, which shows the conversion back.
TEST(PreferencesTyped, SettersStoreTheirKinds) {
  PrefsPtr p = StorePrefs();
  VTKeyValueDB* db = p->GetStore();
  ASSERT_TRUE(p->SetInt("Minus", -1));
  ASSERT_TRUE(p->SetColor("Color", 0xFF7F0000));
  ASSERT_TRUE(p->SetBool("Flag", true));
  ASSERT_TRUE(p->SetDouble("Half", 0.5));
  // The explicit length 5 carries the zero byte into the string. SetString cuts at that byte and
  // stores "ab", while SetBinaryData below keeps all five bytes. Items of a string array are cut
  // the same way, so "y\0z" becomes "y".
  ASSERT_TRUE(p->SetString("Cut", std::string("ab\0cd", 5)));
  ASSERT_TRUE(p->SetBinaryData("Bin", "ab\0cd", 5));
  ASSERT_TRUE(p->SetStringArray("List", {"x", std::string("y\0z", 3)}));

  VObject v;
  ASSERT_TRUE(db->FetchValue("Minus", v));
  EXPECT_EQ(v.type(), NURO::DT_INT);
  // Integers are stored as unsigned 32-bit numbers, so -1 becomes 2^32 - 1 = 4294967295.
  EXPECT_EQ(v.as_int(), 4294967295LL);
  ASSERT_TRUE(db->FetchValue("Color", v));
  EXPECT_EQ(v.as_int(), 0xFF7F0000LL);
  ASSERT_TRUE(db->FetchValue("Flag", v));
  EXPECT_EQ(v.type(), NURO::DT_BOOL);
  ASSERT_TRUE(db->FetchValue("Half", v));
  EXPECT_EQ(v.type(), NURO::DT_DOUBLE);
  ASSERT_TRUE(db->FetchValue("Cut", v));
  EXPECT_EQ(v.str(), "ab");
  ASSERT_TRUE(db->FetchValue("Bin", v));
  EXPECT_EQ(v.str(), std::string("ab\0cd", 5));
  ASSERT_TRUE(db->FetchValue("List", v));
  ASSERT_EQ(v.type(), NURO::DT_VECTOR);
  ASSERT_EQ(v.array().size(), 2u);
  EXPECT_EQ(v.array()[1].str(), "y");

  // GetInt narrows the stored number to 32 bits and gets -1 back. GetDouble takes it as it stands,
  // so a negative integer read as a double comes out large and positive.
  EXPECT_EQ(p->GetInt("Minus", 0), -1);
  EXPECT_EQ(p->GetDouble("Minus", 0), 4294967295.0);
  EXPECT_EQ(p->GetColor("Color", 0), 0xFF7F0000u);
  EXPECT_EQ(p->GetInt("Flag", 0), 1);
  EXPECT_EQ(p->GetDouble("Half", 0), 0.5);
}

TEST(PreferencesTyped, GettersConvertOtherKinds) {
  PrefsPtr p = StorePrefs();
  ASSERT_TRUE(p->SetString("FortyTwo", "42"));
  ASSERT_TRUE(p->SetString("TwoAndAHalf", "2.5"));
  ASSERT_TRUE(p->SetInt("Number", 5));
  EXPECT_EQ(p->GetInt("FortyTwo", 0), 42);
  EXPECT_TRUE(p->GetBool("FortyTwo", false));
  // Text is read as a whole number even by GetDouble, so "2.5" loses its fraction. A value stored
  // with SetDouble keeps it.
  EXPECT_EQ(p->GetDouble("TwoAndAHalf", 0), 2.0);
  // The key exists but holds no string: empty, not the default.
  EXPECT_EQ(p->GetString("Number", "dflt"), "");
  EXPECT_EQ(p->GetString("Missing", "dflt"), "dflt");
  EXPECT_EQ(p->GetInt("Missing", -7), -7);
  EXPECT_EQ(p->GetColor("Missing", 0xABCDEF), 0xABCDEFu);
  EXPECT_TRUE(p->GetBool("Missing", true));
  EXPECT_EQ(p->GetDouble("Missing", 1.25), 1.25);
  std::vector<std::string> list{"keep"};
  // A missing key leaves the caller's list as it was, so a default can be put there beforehand.
  EXPECT_FALSE(p->GetStringArray("Missing", list));
  EXPECT_EQ(list, (std::vector<std::string>{"keep"}));
  // Not an array: an empty list.
  EXPECT_TRUE(p->GetStringArray("Number", list));
  EXPECT_TRUE(list.empty());

  p->DeleteValue("Number");
  EXPECT_EQ(p->GetInt("Number", 9), 9);
  // Deleting a key that does not exist must simply pass.
  p->DeleteValue("NeverThere");
}

TEST(PreferencesTyped, StringArraysReplaceTheCallersList) {
  PrefsPtr p = StorePrefs();
  // An empty list is a value of its own: the key exists, so reading it succeeds and clears the
  // caller's list, unlike a missing key.
  ASSERT_TRUE(p->SetStringArray("Empty", {}));
  ASSERT_TRUE(p->SetStringArray("Two", {"a", "b"}));
  std::vector<std::string> list{"old"};
  EXPECT_TRUE(p->GetStringArray("Empty", list));
  EXPECT_TRUE(list.empty());
  // Loading twice into the same list gives the list once, in both modes.
  ASSERT_TRUE(p->GetStringArray("Two", list));
  ASSERT_TRUE(p->GetStringArray("Two", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

  PrefsPtr doc(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(doc->SetStringArray("Two", {"a", "b"}));
  ASSERT_TRUE(doc->GetStringArray("Two", list));
  ASSERT_TRUE(doc->GetStringArray("Two", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// The length argument works both ways: going in it is the capacity of the buffer, coming out the
// number of bytes. Each rule is checked on a store and on a document.
TEST(PreferencesTyped, BinaryDataNeverWritesPastTheCapacity) {
  for (bool documentMode : {false, true}) {
    SCOPED_TRACE(documentMode ? "document" : "store");
    PrefsPtr p = documentMode ? PrefsPtr(CPreferences::CreateXMLPreferences()) : StorePrefs();
    const char ten[] = "0123456789";
    ASSERT_TRUE(p->SetBinaryData("Ten", ten, 10));

    // 77 is a marker that shows whether a failed read touches the length.
    size_t length = 77;
    EXPECT_FALSE(p->GetBinaryData("Missing", nullptr, length));
    // The user defaults, asked last in document mode, reset the length.
    EXPECT_EQ(length, documentMode ? 0u : 77u);

    length = 0;
    // Without a buffer the call just reports the size, so a caller can allocate and then ask
    // again.
    ASSERT_TRUE(p->GetBinaryData("Ten", nullptr, length));
    EXPECT_EQ(length, 10u);

    char small[4] = {'x', 'x', 'x', 'x'};
    length = sizeof small;
    // With room for 4 of 10 bytes the read fails as a whole; not even the first four are copied.
    EXPECT_FALSE(p->GetBinaryData("Ten", small, length));
    EXPECT_EQ(std::string(small, 4), "xxxx");

    // A buffer with a capacity of 0 only learns the length.
    char guard[2] = {'g', 'g'};
    length = 0;
    EXPECT_TRUE(p->GetBinaryData("Ten", guard, length));
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(std::string(guard, 2), "gg");

    // A buffer of exactly the data's size is enough, because no terminating zero is added.
    char exact[10];
    length = sizeof exact;
    ASSERT_TRUE(p->GetBinaryData("Ten", exact, length));
    EXPECT_EQ(std::string(exact, 10), "0123456789");
  }
}

TEST(PreferencesTyped, DocumentModeFallsBackOnTheUserDefaults) {
  WriteUserDefaults(
      "NativeInt=12\nNativeFraction=2.5\nNativeString=from defaults\nNativeBool=true\nNativeDouble=0.25\n"
      "NativeList=a;b\\;c;\nNativeData=hex:00ff10\nInDoc=99\n");
  PrefsPtr readOnly(CPreferences::CreateFromXMLString("<SKPreferencesRoot><InDoc>5</InDoc></SKPreferencesRoot>"));
  ASSERT_TRUE(readOnly);
  // InDoc stands in both places, with 5 in the document and 99 in the user defaults. The document
  // is asked first.
  EXPECT_EQ(readOnly->GetInt("InDoc", 0), 5);
  EXPECT_EQ(readOnly->GetInt("NativeInt", 0), 12);
  // A number with a fraction is not taken as an integer, so the caller's default comes back and
  // not 2.
  EXPECT_EQ(readOnly->GetInt("NativeFraction", -3), -3);
  EXPECT_EQ(readOnly->GetString("NativeString", ""), "from defaults");
  EXPECT_TRUE(readOnly->GetBool("NativeBool", false));
  EXPECT_EQ(readOnly->GetDouble("NativeDouble", 0), 0.25);
  std::vector<std::string> list;
  ASSERT_TRUE(readOnly->GetStringArray("NativeList", list));
  // A semicolon ends an item and a backslash before it makes it part of the text: "a;b\;c;" gives
  // "a" and "b;c". The last semicolon does not add an empty item.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b;c"}));
  uint8_t bytes[3] = {};
  size_t length = sizeof bytes;
  ASSERT_TRUE(readOnly->GetBinaryData("NativeData", bytes, length));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(readOnly->GetString("Nowhere", "dflt"), "dflt");

  // Setters of a read-only document write nothing; DeleteValue keeps a document key.
  CPreferences empty(false);
  EXPECT_FALSE(empty.SetInt("K", 1));
  EXPECT_FALSE(empty.SetString("K", "v"));
  EXPECT_FALSE(empty.SetStringArray("K", {"v"}));
  EXPECT_FALSE(empty.SetBinaryData("K", "v", 1));
  // This object has no document at all, yet its getters still reach the user defaults.
  EXPECT_EQ(empty.GetInt("NativeInt", 0), 12);
  // Deleting reports nothing, so the next line has to show that the key survived.
  readOnly->DeleteValue("InDoc");
  EXPECT_EQ(readOnly->GetInt("InDoc", 0), 5);
}

TEST(PreferencesTyped, NativeReaders) {
  WriteUserDefaults(
      "Int=-2\nBig=4294967297\nFraction=1.5\nWord=abc\nBadUtf8=\xC3\x28\nBool=maybe\nDouble=x\n"
      "List=ok;\xC3\x28;fine\nData=hex:0a0B\nNotData=0a0b\nOddData=hex:0a0\n");
  CPreferences p(false);
  int32_t i = 0;
  EXPECT_TRUE(p.GetNativeInt("Int", i, 7));
  EXPECT_EQ(i, -2);
  // The value is 2^32 + 1. The lower 32 bits are kept, which leaves 1, and the read counts as a
  // success.
  EXPECT_TRUE(p.GetNativeInt("Big", i, 7));
  EXPECT_EQ(i, 1);
  // A failed read still writes the output, which then holds the default.
  EXPECT_FALSE(p.GetNativeInt("Fraction", i, 7));
  EXPECT_EQ(i, 7);
  EXPECT_FALSE(p.GetNativeInt("Word", i, 7));

  std::string s;
  // The byte C3 starts a two-byte UTF-8 character, but 28 cannot continue it. Such text is refused
  // as a whole.
  EXPECT_FALSE(p.GetNativeString("BadUtf8", s, "dflt"));
  EXPECT_EQ(s, "dflt");
  EXPECT_FALSE(p.GetNativeString("Missing", s, "dflt"));

  bool b = true;
  EXPECT_TRUE(p.GetNativeBool("Bool", b, true));  // not a boolean: the default, still true
  EXPECT_TRUE(b);
  // A missing key still answers true here, so the result of GetNativeBool does not tell whether
  // the key was there; the default is simply in b.
  EXPECT_TRUE(p.GetNativeBool("Missing", b, false));
  EXPECT_FALSE(b);

  double d = 0;
  // The double reader differs: text that is no number answers true with the default, a missing key
  // answers false.
  EXPECT_TRUE(p.GetNativeDouble("Double", d, 4.5));
  EXPECT_EQ(d, 4.5);
  EXPECT_FALSE(p.GetNativeDouble("Missing", d, 4.5));

  std::vector<std::string> list{"stale"};
  ASSERT_TRUE(p.GetNativeStringArray("List", list));
  // The item that is not valid UTF-8 is left out and its neighbours stay. The stale entry shows
  // that the list is replaced.
  EXPECT_EQ(list, (std::vector<std::string>{"ok", "fine"}));

  uint8_t buf[2] = {0, 0};
  size_t length = 0;
  // Data needs the "hex:" mark and an even count of digits in either case, so "hex:0a0B" is the
  // two bytes 0A and 0B. The last two checks of this case break one rule each.
  ASSERT_TRUE(p.GetNativeData("Data", nullptr, length));
  EXPECT_EQ(length, 2u);
  length = 2;
  ASSERT_TRUE(p.GetNativeData("Data", buf, length));
  EXPECT_EQ(buf[0], 0x0A);
  EXPECT_EQ(buf[1], 0x0B);
  length = 1;
  EXPECT_FALSE(p.GetNativeData("Data", buf, length));
  length = 2;
  EXPECT_FALSE(p.GetNativeData("NotData", buf, length));
  EXPECT_FALSE(p.GetNativeData("OddData", buf, length));
}

TEST(PreferencesTyped, ApplicationMapping) {
  // The groups this case changes are a store's of its own.
  SettingsStore own;
  sktest::CurrentStore use(own);
  // The four bytes 4A 50 45 47 are the letters JPEG, which form the middle part of the key.
  EXPECT_EQ(CPreferences::GetApplicationKeyForType(0x4A504547), "Type_JPEG_Application");
  PrefsPtr p = StorePrefs();
  ApplicationSettings& app = GetApplicationSettings();
  app.photoEditorAppPath = "/usr/bin/gimp";
  app.movieEditorAppPath = "/usr/bin/kdenlive";
  const uint32_t jpeg = 0x4A504547, movie = 0x4D4F4F56, proxy = 0x50525859;
  // Until the launching group loads, its flags (true by default) do not count.
  GetPreferencesGroupsLoaded().launching = false;
  GetLaunchingSettings().useOSToLaunchPhotos = true;
  GetLaunchingSettings().useOSToLaunchMovies = true;

  // No key is stored for the type, so the editor below comes from the general application
  // settings.
  EXPECT_TRUE(p->IsApplicationForTypeUnset(jpeg));
  EXPECT_EQ(p->GetApplicationForType(jpeg), "/usr/bin/gimp");
  EXPECT_EQ(p->GetApplicationForType(proxy), "");
  EXPECT_EQ(p->GetApplicationForType(movie), "/usr/bin/gimp");  // no image library: not a movie

  // The table is static because the services hold a pointer to it, and the lambda captures nothing
  // so that it fits a plain function slot.
  static const PreferencesModuleServices movies = [] {
    PreferencesModuleServices s;
    s.isMovieType = [](uint32_t t) { return t == 0x4D4F4F56; };
    return s;
  }();
  ScopedProgramService<const PreferencesModuleServices*> modules(&ProgramServices::preferencesModules, &movies);
  // The same type went to the photo editor a moment ago; the hook alone turns it into a movie.
  EXPECT_EQ(p->GetApplicationForType(movie), "/usr/bin/kdenlive");
  // Loaded: the photos go to the desktop's choice, the movies keep their editor.
  ASSERT_TRUE(p->SetBool("UseOSToLaunchPhotos", true));
  // Loading replaces the flags set by hand above. Only the photo flag was put into the store, and
  // the movie flag no longer counts as true afterwards.
  LoadLaunchingPreferences(p.get());
  EXPECT_EQ(p->GetApplicationForType(jpeg), "");
  EXPECT_EQ(p->GetApplicationForType(movie), "/usr/bin/kdenlive");

  // An application stored for one type wins over the general flag, which still sends photos to the
  // desktop.
  p->SetApplicationForType(jpeg, "/opt/editor");
  EXPECT_FALSE(p->IsApplicationForTypeUnset(jpeg));
  EXPECT_EQ(p->GetApplicationForType(jpeg), "/opt/editor");
  EXPECT_EQ(p->GetString("Type_JPEG_Application", ""), "/opt/editor");
}

TEST(PreferencesTyped, AfterTerminationEveryOperationAnswersItsDefault) {
  PrefsPtr p = StorePrefs();
  // The values are stored before the flag is set, so a default answered below cannot be blamed on
  // a missing key.
  ASSERT_TRUE(p->SetInt("K", 5));
  ASSERT_TRUE(p->SetBinaryData("B", "xy", 2));
  ASSERT_TRUE(p->SetStringArray("L", {"a"}));
  PrefsPtr doc(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(doc->SetInt("K", 5));
  AppUtils::SetApplicationTerminated(true);

  for (CPreferences* q : {p.get(), doc.get()}) {
    EXPECT_EQ(q->GetInt("K", 9), 9);
    EXPECT_EQ(q->GetString("K", "d"), "d");
    EXPECT_EQ(q->GetColor("K", 3), 3u);
    // The stored 5 would read as true, so false can only be the default.
    EXPECT_FALSE(q->GetBool("K", false));
    EXPECT_EQ(q->GetDouble("K", 1.5), 1.5);
    std::vector<std::string> list{"x"};
    EXPECT_FALSE(q->GetStringArray("L", list));
    EXPECT_EQ(list, (std::vector<std::string>{"x"}));
    size_t length = 10;
    char buf[10];
    EXPECT_FALSE(q->GetBinaryData("B", buf, length));
    // Unlike a plain missing key in a store, a read after termination sets the length to 0.
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(q->SetInt("K", 1));
    EXPECT_FALSE(q->SetString("K", "v"));
    EXPECT_TRUE(q->IsApplicationForTypeUnset(0x4A504547));
    EXPECT_EQ(q->GetApplicationForType(0x4A504547), "");
    q->DeleteValue("K");
  }
  std::string out;
  EXPECT_FALSE(doc->SaveToXMLString(out));
  // In normal operation this text would give a null pointer. After termination an object comes
  // back, so callers need not expect null at that point.
  PrefsPtr unparsed(CPreferences::CreateFromXMLString("not xml"));
  EXPECT_TRUE(unparsed);  // made without parsing
  PrefsPtr fresh(CPreferences::CreateXMLPreferences());
  EXPECT_FALSE(fresh->SaveToXMLString(out));

  // The flag has to be cleared before the check below, because a getter would still answer its
  // default of 9.
  AppUtils::SetApplicationTerminated(false);
  EXPECT_EQ(p->GetInt("K", 9), 5);  // nothing was written meanwhile
}
