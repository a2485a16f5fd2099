#!/usr/bin/env python3
"""The walls at link time: a library's objects need no symbol that only a library
above it defines. The include check (LayeringTest) cannot see a declaration written
out by hand, nor a call that reaches a floor above through a table of pointers the
build never names; the linker's view of the objects can.

Usage: LinkSymbolsTest.py BUILD_DIR [LOWER:UPPER ...]
Reads BUILD_DIR/layering-graph.tsv (which sources each target compiles) and
BUILD_DIR/compile_commands.json (which object each compile writes, unity batches
included), then runs nm over the objects of each pair."""
import functools
import json
import os
import re
import subprocess
import sys
import unittest

# The floors whose objects are held apart: (lower, upper). The image record sits below
# the metadata library and the image library, which sit below the format modules.
PAIRS = [
    ("kiv", "kiv_formats"),
    ("sk_metadata", "kiv"),
    ("sk_metadata", "kiv_formats"),
    ("kiv_records", "sk_metadata"),
    ("kiv_records", "kiv"),
    ("kiv_records", "kiv_formats"),
]

BUILD = None


def source_targets(build):
    """Source path (relative to the tree) -> the targets that compile it."""
    out = {}
    with open(os.path.join(build, "layering-graph.tsv"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and fields[0] == "source":
                out.setdefault(fields[2], set()).add(fields[1])
    return out


def included_sources(path):
    """The sources a unity batch file includes, or the file itself."""
    if "/unity/" not in path:
        return [path]
    found = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*#include "(.+\.c(?:pp|c)?)"', line)
            if m:
                found.append(os.path.normpath(os.path.join(os.path.dirname(path), m.group(1))))
    return found


def objects_by_target(build, missing=None):
    """Target -> the object files of its own sources; those not built yet go in
    `missing` (target -> objects) when given."""
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    targets = source_targets(build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    out = {}
    for e in entries:
        m = re.search(r"(?:^|\s)-o\s+(\S+)", e["command"])
        if not m:
            continue
        obj = os.path.normpath(os.path.join(e["directory"], m.group(1)))
        source = os.path.normpath(os.path.join(e["directory"], e["file"]))
        owners = set()
        for s in included_sources(source):
            owners |= targets.get(os.path.relpath(s, top), set())
        if len(owners) != 1:
            continue
        owner = owners.pop()
        if os.path.exists(obj):
            out.setdefault(owner, set()).add(obj)
        elif missing is not None:
            missing.setdefault(owner, []).append(obj)
    return out


@functools.lru_cache(maxsize=None)
def nm_one(obj, undefined):
    flag = "--undefined-only" if undefined else "--defined-only"
    names = set()
    text = subprocess.run(["nm", "-C", flag, obj], check=True, capture_output=True, text=True).stdout
    for line in text.splitlines():
        parts = line.split(None, 1 if undefined else 2)
        if undefined and len(parts) == 2 and parts[0] == "U":
            names.add(parts[1])
        elif not undefined and len(parts) == 3:
            names.add(parts[2])
    return frozenset(names)


def nm(objects, undefined):
    names = set()
    for obj in sorted(objects):
        names |= nm_one(obj, undefined)
    return names


def needed_from_above(objects, lower, upper):
    """Symbols the lower target's objects need that only the upper target defines."""
    return sorted((nm(objects[lower], True) & nm(objects[upper], False)) - nm(objects[lower], False))


class LinkSymbols(unittest.TestCase):
    def test_no_lower_object_needs_a_symbol_of_a_floor_above(self):
        missing = {}
        objects = objects_by_target(BUILD, missing)
        for lower, upper in PAIRS:
            with self.subTest(lower=lower, upper=upper):
                for t in (lower, upper):
                    self.assertEqual(missing.get(t, []), [], f"objects of {t} not built yet")
                self.assertTrue(objects.get(lower), f"no objects of {lower} under {BUILD}")
                self.assertTrue(objects.get(upper), f"no objects of {upper} under {BUILD}")
                needed = needed_from_above(objects, lower, upper)
                self.assertEqual(needed, [], f"{lower} needs {len(needed)} symbols that only {upper} defines:\n  " +
                                 "\n  ".join(needed))

    def test_the_check_sees_a_call_upward(self):
        # The same objects read the other way round: the modules do call the library.
        objects = objects_by_target(BUILD)
        for lower, upper in PAIRS:
            with self.subTest(lower=lower, upper=upper):
                self.assertNotEqual(needed_from_above(objects, upper, lower), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD = sys.argv[1]
    for pair in sys.argv[2:]:
        if ":" in pair:
            PAIRS = [tuple(p.split(":", 1)) for p in sys.argv[2:]]
            break
    unittest.main(argv=sys.argv[:1])
