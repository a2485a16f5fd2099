// Install checks: the MIME types of the image formats the library registers, so the
// desktop entry's list can be compared with what the program really opens.
#include <gio/gio.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "KIV/KIV.h"
#include "Records/KIVPlugin.h"
#include "Sktool.h"

// Starts the image library, walks its plug-ins and gathers the image/ MIME types that GLib guesses
// for the extensions of the enabled ones of kind STIL. The types go through a set, so extensions
// that share a type print it once and the lines come out sorted.
SKTOOL_COMMAND(CmdMimeTypes, "mime-types",
               "mime-types  -- the MIME types (shared-mime-info) of the still-image modules' extensions, one a line") {
  if (!args.empty()) return sktool::Fail("usage: mime-types");
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  std::set<std::string> types;
  for (int i = 0; i < KIVGetPluginCount(); ++i) {
    const KIVPluginInfo* info = KIVGetPluginInfo(i);
    if (!info || !info->enabled || info->kind != KIVFourCC("STIL")) continue;
    for (const auto& slot : info->extensions) {
      // A full slot has no closing zero, so strnlen keeps the read inside the array.
      std::string extension(slot, strnlen(slot, sizeof slot));
      if (extension.size() < 2) continue;
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      gboolean uncertain = FALSE;
      // The guess rests on the name alone, as no data is passed; a slot ".JPG" is asked about as
      // "photo.jpg".
      gchar* type = g_content_type_guess(("photo" + extension).c_str(), nullptr, 0, &uncertain);
      gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
      if (mime && !uncertain && g_str_has_prefix(mime, "image/")) types.insert(mime);
      g_free(mime);
      g_free(type);
    }
  }
  for (const std::string& type : types) std::printf("%s\n", type.c_str());
  return 0;
}
