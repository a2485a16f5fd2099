// The type questions a folder listing asks of every name, answered from tables of
// the modules' extensions made once, instead of comparing each name with every
// module's extensions. The tables copy the modules as they are when made (which
// are enabled, their priorities, which need a probe): make one per listing, after
// KIVInit. Any thread; one object is not shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KIVTypeTable {
 public:
  KIVTypeTable();

  // The type KIVGetType(prefs, folder + name, &type, false, false) gives when its
  // answer comes from the name alone and no file need be read: true with `type`
  // set. False when the name leaves the question to the file (no module claims
  // the extension, one that does needs a probe, no extension): ask KIVGetType.
  // `folder` ends in "/".
  bool TypeFromName(const std::string& folder, const std::string& name, uint32_t* type) const;

  // KIVIsKnownExtension(name)'s answer.
  bool IsKnownExtension(const std::string& name) const;

  // Whether an enabled module claims the name's extension, with or without a probe
  // (companions such as .xmp do not count): a guess from the name alone, for work
  // that may be wasted but is never wrong. Every name with an extension when the
  // tables could not be made.
  bool ModuleClaims(const std::string& name) const;

 private:
  // A lower-cased ASCII suffix of up to 8 bytes as one number, its length in the top byte.
  using Key = uint64_t;
  struct Candidate {
    char spelling[8];  // as the module spells it, for the case-blind check of the name
    uint32_t typeCode;
    int32_t priority;
    bool needsProbe;
    int module;
  };
  struct Extension {
    Key key;
    std::vector<Candidate> candidates;  // enabled modules that claim it, in module order
  };
  struct Suffix {
    Key key;
    char spelling[8];
    size_t shortestName;  // the name's least length for the suffix to count
  };
  static bool MakeKey(const char* text, size_t length, Key& key);
  const Extension* Find(Key key) const;

  std::vector<Extension> m_extensions;  // sorted by key
  std::vector<Suffix> m_suffixes;       // sorted by key, then shortest name
  std::vector<size_t> m_suffixLengths;  // the suffixes' lengths, each once
  bool m_usable = true;                 // false: a module's extension is no plain ASCII; always ask
};
