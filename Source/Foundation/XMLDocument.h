// The one XML access layer of the program, over libxml2: escaped names, blank text
// dropped on reading, string lists as numbered children, fixed number and date
// forms. Node handles stay valid as long as the document. One thread at a time.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XMLDocument {
 public:
  XMLDocument() = default;
  XMLDocument(const XMLDocument&) = delete;
  XMLDocument& operator=(const XMLDocument&) = delete;
  virtual ~XMLDocument();

  bool LoadFromFile(const std::string& path);
  // On a parse failure leaves a new empty document and answers false.
  bool LoadFromString(const std::string& text);
  bool SaveToString(std::string& out) const;
  // Creates the missing folders of the path first.
  bool SaveToFile(const std::string& path) const;
  bool NewDocument();
  xmlNodePtr GetRootElement() const;
  xmlNodePtr CreateRootElement(const std::string& name);
  // Changes whenever the document or its root element is replaced, so that an
  // index of nodes kept elsewhere knows it is stale.
  uint64_t Generation() const { return generation; }

  static xmlNodePtr GetFirstChild(xmlNodePtr node);
  static xmlNodePtr GetNextSibling(xmlNodePtr node);
  std::string GetNodeName(xmlNodePtr node) const;
  xmlNodePtr FindChild(xmlNodePtr parent, const std::string& name) const;
  void FindChildNamesEndingWith(xmlNodePtr parent, const std::string& suffix, std::vector<std::string>& out) const;
  void RemoveChildren(xmlNodePtr parent, const std::string& name);
  static void RemoveAllChildren(xmlNodePtr parent);

  xmlNodePtr AddChild(xmlNodePtr parent, const std::string& name);
  xmlNodePtr AddTextChild(xmlNodePtr parent, const std::string& name, const std::string& text);
  xmlNodePtr AddUnsignedChild(xmlNodePtr parent, const std::string& name, uint32_t value);
  xmlNodePtr AddIntChild(xmlNodePtr parent, const std::string& name, int32_t value);
  xmlNodePtr AddDoubleChild(xmlNodePtr parent, const std::string& name, double value);
  xmlNodePtr AddDateChild(xmlNodePtr parent, const std::string& name, int32_t year, uint8_t month, uint8_t day);
  // Null when any part failed (nothing is left behind then).
  xmlNodePtr AddStringArray(xmlNodePtr parent, const std::string& name, const std::vector<std::string>& strings);

  void SetAttribute(xmlNodePtr node, const std::string& name, const std::string& value);
  std::string GetAttribute(xmlNodePtr node, const std::string& name) const;
  void SetContent(xmlNodePtr node, const std::string& text);
  static std::string GetContent(xmlNodePtr node);
  // Each changes its output only when exactly one value was read.
  static bool GetUnsigned(xmlNodePtr node, uint32_t& value);
  static bool GetInt(xmlNodePtr node, int32_t& value);
  static bool GetDouble(xmlNodePtr node, double& value);
  static bool GetDate(xmlNodePtr node, int32_t& year, uint8_t& month, uint8_t& day);
  static bool GetStringArray(xmlNodePtr node, std::vector<std::string>& out);

  std::string EscapeName(const std::string& name) const;
  std::string UnescapeName(const std::string& name) const;
  // UnescapeName(escaped) == name without building the string: lookups walk every
  // child and this runs once per child.
  bool UnescapedNameEquals(const char* escaped, std::string_view name) const;

  // Off for files made elsewhere, whose names are not escaped.
  bool escapeNames = true;

 private:
  void FreeDocument();
  xmlDocPtr document = nullptr;
  uint64_t generation = 1;
};

// Reads a whole file as bytes; the output keeps the file's size even when the read
// fails. False when the file cannot be examined, opened or read.
bool ReadFileToString(const std::string& path, std::string& out);
// Writes the bytes as the whole file, replacing it in one step; true only when every
// byte was written. Three tries, 500 ms apart, to create the file; no folders are made.
bool WriteStringToFile(const std::string& bytes, const std::string& path);
// Tests put a failing write or a quick sleep in; null restores the system's.
using WriteStringWriteFunction = long (*)(int fd, const void* data, size_t count);
using WriteStringSleepFunction = void (*)(unsigned milliseconds);
void SetWriteStringToFileFunctionsForTesting(WriteStringWriteFunction write, WriteStringSleepFunction sleep);
