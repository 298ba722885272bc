#!/usr/bin/env python3
"""Checks that includes and CMake links point only the ways tools/layers.txt allows.

Scans every #include under platform/, Velquor/ and VelquorNetworkExtension/ (ours in quotes and
the libraries' in angle brackets), and every target_link_libraries of the project's own targets,
and fails (exit 1) listing each one that goes upward or sideways against the table, or that names
a library the table does not know. Usage: check_includes.py [--root DIR]
"""

import argparse
import os
import re
import sys

SCANNED = ("platform", "Velquor", "VelquorNetworkExtension")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
# Where a quoted include is looked for after the including file's own folder.
INCLUDE_ROOTS = ("platform", "Velquor")
# The generated settings header's folder as the code names it.
SETTINGS_PREFIX = "velquor/"
# The library every unit may use: the C and C++ standard libraries and the system's interfaces.
SYSTEM = "system"
# Words of target_link_libraries that name no library.
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


class TableError(Exception):
    pass


def read_table(path):
    """Returns (folders: unit -> folder, allowed: unit -> set of units, libraries).

    libraries maps each library unit to (headers, link targets)."""
    folders, lists, groups, libraries = {}, {}, {}, {}
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number}"
            if line.startswith("@"):
                name, _, members = line.partition("=")
                if not members:
                    raise TableError(f"{where}: a group reads '@name = UNIT...'")
                groups[name.strip()] = members.split()
                continue
            words = line.split()
            if words[0] == "library":
                if len(words) < 3:
                    raise TableError(
                        f"{where}: a library reads 'library NAME <HEADER>... TARGET...'")
                # A long list goes on over more lines of the same library.
                name = words[1]
                if name in folders and name not in libraries:
                    raise TableError(f"{where}: {name} is listed twice")
                headers, targets = libraries.setdefault(name, ([], []))
                for word in words[2:]:
                    if word.startswith("<") and word.endswith(">"):
                        headers.append(word[1:-1])
                    else:
                        targets.append(word)
                folders[name] = None
                lists[name] = (where, [])
                continue
            if len(words) < 2:
                raise TableError(f"{where}: a unit reads 'UNIT FOLDER MAY-USE...'")
            if words[0] in folders:
                raise TableError(f"{where}: {words[0]} is listed twice")
            folders[words[0]] = words[1]
            lists[words[0]] = (where, words[2:])

    allowed = {}
    for unit, (where, uses) in lists.items():
        expanded = set()
        for use in uses:
            if use.startswith("@"):
                if use not in groups:
                    raise TableError(f"{where}: no group {use}")
                expanded.update(groups[use])
            else:
                expanded.add(use)
        for use in sorted(expanded):
            if use not in folders:
                raise TableError(f"{where}: {unit} names an unknown unit {use}")
        expanded.discard(unit)
        if SYSTEM in libraries and unit not in libraries:
            expanded.add(SYSTEM)
        allowed[unit] = expanded

    # One way only: no unit may reach itself through the lists.
    state = {}

    def visit(unit, trail):
        if state.get(unit) == "done":
            return
        if state.get(unit) == "visiting":
            cycle = trail[trail.index(unit):] + [unit]
            raise TableError(f"{path}: the table goes round: " + " -> ".join(cycle))
        state[unit] = "visiting"
        for use in sorted(allowed[unit]):
            visit(use, trail + [unit])
        state[unit] = "done"

    for unit in folders:
        visit(unit, [])
    return {unit: folder for unit, folder in folders.items() if folder}, allowed, libraries


def read_exceptions(path):
    exceptions = set()
    if not os.path.exists(path):
        return exceptions
    with open(path, encoding="utf-8") as lines:
        for raw in lines:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            source, _, include = line.partition(":")
            exceptions.add((source.strip(), include.strip()))
    return exceptions


def unit_of(relative, folders):
    """The unit whose folder holds the repository-relative path (the longest folder wins)."""
    best = None
    for unit, folder in folders.items():
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(folders[best]):
                best = unit
    return best


def library_of(included, libraries):
    """The library whose headers hold `included` (a header, or a folder ending in "/")."""
    for name, (headers, _) in libraries.items():
        for header in headers:
            if included == header or (header.endswith("/") and included.startswith(header)):
                return name
    return None


def resolve(root, source, included, folders):
    """The unit an include names, or None when it is nothing of ours."""
    if included.startswith(SETTINGS_PREFIX):
        return unit_of("generated/velquor", folders)
    beside = os.path.normpath(os.path.join(os.path.dirname(source), included))
    if os.path.isfile(os.path.join(root, beside)):
        return unit_of(beside, folders)
    for include_root in INCLUDE_ROOTS:
        candidate = os.path.join(include_root, included)
        # A header that does not exist still names its folder's unit ("uikit/Nothing.h").
        first = included.split("/", 1)[0]
        if os.path.isfile(os.path.join(root, candidate)) or (
                "/" in included and os.path.isdir(os.path.join(root, include_root, first))):
            return unit_of(candidate, folders)
    return None


def sources(root):
    for top in SCANNED:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root), name


def describe(unit, allowed):
    uses = sorted(allowed[unit] - {SYSTEM})
    return f"{unit} may use only: {', '.join(uses) if uses else 'nothing'}"


def check_includes(root, folders, allowed, libraries, exceptions, used_exceptions):
    faults = []
    for relative, name in sources(root):
        if not name.endswith(SOURCE_SUFFIXES):
            continue
        unit = unit_of(relative, folders)
        if unit is None:
            faults.append(f"{relative}: in no unit of the table")
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, included = match.group(1) == '"', match.group(2)
                target = resolve(root, relative, included, folders) if quoted else None
                if target is None:
                    target = library_of(included, libraries)
                if target is None and not quoted and ("." in included or "/" in included):
                    # The C++ standard library's headers have no suffix; anything else is some
                    # library's, and the table must say whose.
                    faults.append(f"{relative}:{number}: includes <{included}>, which no library "
                                  "of the table provides")
                    continue
                if target is None or target == unit or target in allowed[unit]:
                    continue
                if (relative, included) in exceptions:
                    used_exceptions.add((relative, included))
                    continue
                shown = f'"{included}"' if quoted else f"<{included}>"
                faults.append(f'{relative}:{number}: includes {shown} ({target}); '
                              + describe(unit, allowed))
    return faults


def target_unit(target, folders):
    """The unit a CMake target builds: platform_X and velquor_X are X, velquor is main."""
    if target == "velquor":
        return "main"
    if target == "VelquorNetworkExtension":
        return "extension"
    for prefix in ("platform_", "velquor_"):
        if target.startswith(prefix) and target[len(prefix):] in folders:
            return target[len(prefix):]
    return None


def linked_words(words):
    """The words of a link list; of a generator expression `$<CONDITION:NAME>`, the NAME it links.
    Variables and conditions name no library."""
    for word in words:
        if not word.startswith("$<"):
            if not word.startswith("$"):
                yield word
            continue
        body, depth, at = word[2:-1], 0, 0
        while at < len(body):
            if body.startswith("$<", at):
                depth += 1
                at += 2
                continue
            if body[at] == ">":
                depth -= 1
            elif body.startswith("::", at):
                at += 2
                continue
            elif body[at] == ":" and depth == 0:
                yield body[at + 1:]
                break
            at += 1


def check_links(root, folders, allowed, libraries):
    linked_by = {target: name for name, (_, targets) in libraries.items() for target in targets}
    faults = []
    for relative, name in sources(root):
        if name != "CMakeLists.txt":
            continue
        with open(os.path.join(root, relative), encoding="utf-8") as text:
            content = "\n".join(line.split("#", 1)[0] for line in text.read().splitlines())
        for match in re.finditer(r"target_link_libraries\s*\(([^)]*)\)", content):
            words = match.group(1).split()
            number = content.count("\n", 0, match.start()) + 1
            unit = target_unit(words[0], folders) if words else None
            if unit is None:
                continue
            for word in linked_words(words[1:]):
                if word in LINK_KEYWORDS or word.startswith("-"):
                    continue
                linked = target_unit(word, folders) or linked_by.get(word)
                if linked is None:
                    if "::" in word:
                        faults.append(f"{relative}:{number}: {words[0]} links {word}, which no "
                                      "library of the table names")
                    continue
                if linked == unit or linked in allowed[unit]:
                    continue
                faults.append(f"{relative}:{number}: {words[0]} links {word} ({linked}); "
                              + describe(unit, allowed))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository")
    args = parser.parse_args()
    root = args.root
    table = os.path.join(root, "tools", "layers.txt")
    exceptions_file = os.path.join(root, "tools", "layers-exceptions.txt")
    try:
        folders, allowed, libraries = read_table(table)
    except (OSError, TableError) as error:
        print(f"check_includes: {error}", file=sys.stderr)
        return 1
    exceptions = read_exceptions(exceptions_file)
    used = set()
    faults = check_includes(root, folders, allowed, libraries, exceptions, used)
    faults += check_links(root, folders, allowed, libraries)
    for source, included in sorted(exceptions - used):
        print(f"note: {source}: {included} is no longer included; remove it from "
              "tools/layers-exceptions.txt")
    if faults:
        print("Against tools/layers.txt (a library uses only what its line allows):")
        for fault in faults:
            print(f"  {fault}")
        print(f"{len(faults)} fault(s)")
        return 1
    print("includes and links follow tools/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
