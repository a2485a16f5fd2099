#include "Metadata/IPTCEncodings.h"

#include <cstring>

#include "Foundation/StringUtils.h"
#include "Metadata/MacEncodings.h"

namespace {

struct EncodingRow {
  const char* name;
  const char* displayName;
};

const EncodingRow kEncodings[] = {
    {"UTF-8", "Unicode"},
    {"MACARABIC", "Mac Arabic"},
    {"MACCENTRALEUROPE", "Mac Central European"},
    {"MACCROATIAN", "Mac Croatian"},
    {"MACCYRILLIC", "Mac Cyrillic"},
    {"MACGREEK", "Mac Greek"},
    {"MACICELAND", "Mac Icelandic"},
    {"MACROMAN", "Mac Roman"},
    {"MACROMANIA", "Mac Romania"},
    {"MACTHAI", "Mac Thailand"},
    {"MACTURKISH", "Mac Turkish"},
    {"MACUKRAINE", "Mac Ukraine"},
    {"CP932", "Microsoft Shift-JIS"},
    {"CP936", "Microsoft Chinese"},
    {"CP949", "Microsoft Korean"},
    {"CP950", "Microsoft Big5 Traditional Chinese"},
    {"CP1250", "Microsoft Central Europe"},
    {"CP1251", "Microsoft Cyrillic"},
    {"CP1252", "Microsoft Latin1+Euro"},
    {"CP1253", "Microsoft Greek"},
    {"CP1254", "Microsoft Turkish"},
    {"CP1255", "Microsoft Hebrew"},
    {"CP1256", "Microsoft Arabic"},
    {"CP1257", "Microsoft Baltic"},
    {"CP1258", "Microsoft Vietnamese"},
    {"BIG-5", "Big-5 Chinese"},
    {"EUC-CN", "EUC-Chinese"},
    {"EUC-JP", "EUC-Japanese"},
    {"EUC-KR", "EUC-Korean"},
    {"EUC-TW", "EUC-Traditional Chinese"},
    {"SHIFT-JIS", "Shift-JIS"},
    {"ANSI_X3.4-1986", "ANSI"},
    {"ISO-8859-1", "Latin1 Western European"},
    {"ISO-8859-2", "Latin2 Central and Eastern European"},
    {"ISO-8859-3", "Latin3 Esperanto, Maltese, Turkish"},
    {"ISO-8859-4", "Latin4 Baltic"},
    {"ISO-8859-5", "Cyrillic"},
    {"ISO-8859-6", "Arabic"},
    {"ISO-8859-7", "Greek"},
    {"ISO-8859-8", "Hebrew"},
    {"ISO-8859-9", "Latin5 Turkish"},
    {"ISO-8859-10", "Latin6 Nordic"},
    {"ISO-8859-13", "Latin13 Baltic"},
    {"", ""},
};

int CountRows() {
  int n = 0;
  while (kEncodings[n].name[0] != '\0') ++n;
  return n;
}

// The table's names that glibc spells otherwise.
const char* IconvAlias(const std::string& name) {
  static const struct {
    const char* ours;
    const char* iconv;
  } kAliases[] = {
      {"MACCENTRALEUROPE", "MAC-CENTRALEUROPE"},
      {"MACUKRAINE", "MAC-UK"},
  };
  for (const auto& a : kAliases)
    if (name == a.ours) return a.iconv;
  return nullptr;
}

bool IsUTF8Name(const std::string& name) { return name == "UTF-8"; }

bool FromUTF8(std::string& text, const std::string& to) {
  if (IsUTF8Name(to)) return true;
  if (MacTableEncodingKnown(to)) return UTF8ToMacTable(text, to);
  const char* alias = IconvAlias(to);
  return ConvertFromUTF8(text, alias ? alias : to);
}

bool ToUTF8(std::string& text, const std::string& from) {
  if (IsUTF8Name(from)) return true;
  if (MacTableEncodingKnown(from)) return MacTableToUTF8(text, from);
  const char* alias = IconvAlias(from);
  return ConvertToUTF8(text, alias ? alias : from);
}

}  // namespace

int IPTCGetEncodingCount() {
  static const int count = CountRows();
  return count;
}

std::string IPTCGetEncodingName(int index) {
  return index >= 0 && index < IPTCGetEncodingCount() ? kEncodings[index].name : "";
}

std::string IPTCGetEncodingDisplayName(int index) {
  return index >= 0 && index < IPTCGetEncodingCount() ? kEncodings[index].displayName : "";
}

int IPTCFindEncoding(const std::string& name) {
  for (int i = 0; i < IPTCGetEncodingCount(); ++i)
    if (name == kEncodings[i].name) return i;
  return -1;
}

bool IPTCConvertEncoding(std::string& text, const std::string& from, const std::string& to) {
  if (from == to) return true;
  // On failure the caller keeps its text as it was.
  std::string copy = text;
  if (!ToUTF8(copy, from) || !FromUTF8(copy, to)) return false;
  text.swap(copy);
  return true;
}
