// Pure text operations on "/"-separated UTF-8 paths; nothing here touches the disk.
// A folder path is recognised by its trailing "/". Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace PathUtils {

std::string AppendPathComponent(const std::string& folder, const std::string& name);
std::string AddTrailingSlash(const std::string& path);
std::string RemoveTrailingSlash(const std::string& path);
std::string BackslashesToSlashes(const std::string& path);
std::string GetLastPathComponent(const std::string& path);
std::string GetParentPath(const std::string& path);
std::string GetGrandparentPath(const std::string& path);
std::string GetParentFolderName(const std::string& path);
// The mount root of a removable volume ("/media/<user>/NAME/",
// "/run/media/<user>/NAME/", "/mnt/NAME/"), else "/" for an absolute path.
std::string GetVolumeRoot(const std::string& path);
void SplitVolumePath(const std::string& path, std::string& root, std::string& relative);
bool IsMacAliasURL(const std::string& path);

std::string GetExtension(const std::string& path);
std::string RemoveExtension(const std::string& path);
std::string AddExtension(const std::string& path, const std::string& extension);
bool IsExtensionUpperCase(const std::string& path);

void MakeLegalFileName(std::string& name, char replacement);
void MakeLegalHFSFileName(std::string& name, char replacement);
void ReplaceIllegalHFSChars(std::string& name, char replacement);
void MakeLegalPath(std::string& path, char replacement);
void MakeLegalPosixPath(std::string& path, char replacement);

}  // namespace PathUtils

// Replaces every `c` by `replacement`; answers the number of replacements.
size_t StringReplaceChar(std::string& text, char c, char replacement);
