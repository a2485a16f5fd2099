// A thin C++ layer over the XMP toolkit (exempi): one tree per object, toolkit
// failures as XMPError exceptions, the paths composed from the prefixes the toolkit
// hands out.
//
// Threads: XMPToolkitInit may be called from any thread, any number of times. Any
// thread may own and use its own XMPMeta and XMPIterator; one tree is used by one
// thread at a time (the toolkit does not guard a tree against concurrent use).
// The namespace calls may be made from any thread once the toolkit is initialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <exempi/xmp.h>

// A failure reported by the toolkit: its error code (exempi's XMP_Error codes).
class XMPError : public std::runtime_error {
 public:
  XMPError(int code, const std::string& what) : std::runtime_error(what), mCode(code) {}
  int code() const { return mCode; }

 private:
  int mCode;
};

// Initialises the toolkit once per process; later calls only answer the outcome of
// the first.
bool XMPToolkitInit();

// Registers `uri` with a suggested prefix (without colon); the prefix the toolkit
// uses (without colon) goes to `registered`. Throws XMPError on failure.
void XMPRegisterNamespace(const char* uri, const char* suggestedPrefix, std::string* registered);
// The prefix (without colon) the toolkit uses for a registered namespace. Throws
// XMPError when the namespace is not registered.
std::string XMPGetNamespacePrefix(const char* uri);
// The namespace the toolkit has registered for a prefix (without colon); empty when
// none.
std::string XMPGetPrefixNamespace(const std::string& prefix);

// "arrayPath[index]".
std::string XMPComposeArrayItemPath(const std::string& arrayPath, int32_t index);
// "structPath/prefix:fieldName" with the toolkit's prefix of fieldNS.
std::string XMPComposeStructFieldPath(const std::string& structPath, const char* fieldNS, const char* fieldName);
// "prefix:name" with the toolkit's prefix of ns.
std::string XMPComposeQualifiedName(const char* ns, std::string_view name);

// One XMP tree. Getters answer false for a missing property and throw XMPError for
// a toolkit failure (bad path, wrong form); setters throw on failure.
class XMPMeta {
 public:
  // An empty tree.
  XMPMeta();
  ~XMPMeta();
  XMPMeta(const XMPMeta&) = delete;
  XMPMeta& operator=(const XMPMeta&) = delete;

  // Replaces the tree by the packet's (the x:xmpmeta wrapper is optional). Throws
  // XMPError on malformed text, the tree then unchanged.
  void ParseFromBuffer(const char* text, size_t length);

  bool DoesPropertyExist(const char* ns, const std::string& path) const;
  // Whether the tree holds a property of the namespace itself (aliases into it from
  // other namespaces are not followed).
  bool HasNamespace(const char* ns) const;
  // Any form; `value` is empty for arrays and structures.
  bool GetProperty(const char* ns, const std::string& path, std::string* value, uint32_t* options = nullptr) const;
  // A simple property only: false for arrays and structures.
  bool GetSimpleProperty(const char* ns, const std::string& path, std::string* value) const;
  bool GetProperty_Bool(const char* ns, const std::string& path, bool* value) const;
  bool GetProperty_Int(const char* ns, const std::string& path, int32_t* value) const;
  bool GetProperty_Int64(const char* ns, const std::string& path, int64_t* value) const;
  // The item of `specificLang` (as the toolkit chooses it); the language found goes
  // to `actualLang` when given.
  bool GetLocalizedText(const char* ns, const std::string& path, const char* genericLang, const char* specificLang,
                        std::string* actualLang, std::string* value) const;
  // Exactly the "x-default" item of a language alternative.
  bool GetDefaultLocalizedText(const char* ns, const std::string& path, std::string* value) const;
  bool GetArrayItem(const char* ns, const std::string& path, int32_t index, std::string* value,
                    uint32_t* options = nullptr) const;
  // Items of an array; 0 when the property is missing or is not an array.
  int32_t CountArrayItems(const char* ns, const std::string& path) const;

  void SetProperty(const char* ns, const std::string& path, const std::string& value, uint32_t options = 0);
  void SetProperty_Bool(const char* ns, const std::string& path, bool value);
  void SetProperty_Int(const char* ns, const std::string& path, int32_t value);
  void SetProperty_Int64(const char* ns, const std::string& path, int64_t value);
  void SetLocalizedText(const char* ns, const std::string& path, const char* genericLang, const char* specificLang,
                        const std::string& value);
  // arrayOptions: XMP_PROP_VALUE_IS_ARRAY (Bag), XMP_PROP_ARRAY_IS_ORDERED (Seq), ...
  void AppendArrayItem(const char* ns, const std::string& path, uint32_t arrayOptions, const std::string& value,
                       uint32_t itemOptions = 0);
  // Deleting a missing property is not a failure.
  void DeleteProperty(const char* ns, const std::string& path);
  // Deletes every top-level property of the namespace; single failures are skipped.
  void DeleteNamespaceProperties(const char* ns);

  // Serialises with XMP_SERIAL_* options; newline and indent are the toolkit's.
  void SerializeToBuffer(std::string& out, uint32_t options, uint32_t padding) const;

  // The toolkit's tree, to read; edit() for a change made through the toolkit.
  XmpPtr get() const { return mXmp; }
  XmpPtr edit() {
    mEmpty = false;
    return mXmp;
  }

 private:
  // The toolkit's string for a call's answer, made once per tree.
  XmpStringPtr Scratch(int which) const;

  XmpPtr mXmp = nullptr;
  // True while the tree is known to hold no property: every lookup then answers
  // "not there" without asking the toolkit, whose lookups allocate for every path
  // they parse (a file without XMP is read that way). False: ask the toolkit.
  bool mEmpty = true;
  mutable XmpStringPtr mScratch[2] = {nullptr, nullptr};
};

// Walks a tree (XMP_ITER_* options). Used by the thread that owns the tree.
class XMPIterator {
 public:
  // ns and path may be null for the whole tree.
  XMPIterator(const XMPMeta& meta, const char* ns, const char* path, uint32_t options);
  ~XMPIterator();
  XMPIterator(const XMPIterator&) = delete;
  XMPIterator& operator=(const XMPIterator&) = delete;

  // False at the end.
  bool Next(std::string* ns, std::string* path, std::string* value, uint32_t* options);

 private:
  void Free();

  XmpIteratorPtr mIter = nullptr;
  // The toolkit's strings for the answers, made once per walk.
  XmpStringPtr mNs = nullptr, mPath = nullptr, mValue = nullptr;
};
