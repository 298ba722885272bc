#!/usr/bin/env python3
"""Writes the app's acknowledgements: the Debian copyright file of every package whose shared
library the built program loads (as ldd resolves them) and of the programs the app runs.

Usage: acknowledgements.py PROGRAM OUT.plist [RUN-PROGRAM...]
"""
import os
import plistlib
import shutil
import subprocess
import sys


def loaded_libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    paths = []
    for line in out.splitlines():
        line = line.strip()
        if "=>" in line:
            target = line.split("=>", 1)[1].strip().split(" (")[0]
        else:
            target = line.split(" (")[0]
        if target.startswith("/"):
            paths.append(target)
    return paths


def candidates(path):
    """The names dpkg may know a file by on a merged-/usr system."""
    names = [path, os.path.realpath(path)]
    for name in list(names):
        if name.startswith("/usr/"):
            names.append(name[len("/usr"):])
        else:
            names.append("/usr" + name)
    return list(dict.fromkeys(names))


def owning_packages(paths):
    """Maps each path to its Debian package, asking dpkg once for every name of every path."""
    names = {name: path for path in paths for name in candidates(path)}
    result = subprocess.run(["dpkg-query", "-S"] + list(names), capture_output=True, text=True)
    owners = {}
    for line in result.stdout.splitlines():
        package, _, name = line.partition(": ")
        if name in names:
            owners.setdefault(names[name], package.split(",")[0].split(":")[0].strip())
    return owners


def main():
    program, out = sys.argv[1], sys.argv[2]
    files = {}
    for path in loaded_libraries(program):
        files.setdefault(path, os.path.basename(path))
    for name in sys.argv[3:]:
        found = shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin")
        if found:
            files.setdefault(found, os.path.basename(found))
    packages = {}
    for path, package in owning_packages(list(files)).items():
        packages.setdefault(package, []).append(files[path])
    entries = []
    for package in sorted(packages):
        copyright_file = os.path.join("/usr/share/doc", package, "copyright")
        try:
            with open(copyright_file, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        entries.append({"Title": package, "Files": sorted(packages[package]), "FooterText": text})
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temporary = out + ".tmp"
    with open(temporary, "wb") as f:
        plistlib.dump({"PreferenceSpecifiers": entries}, f, fmt=plistlib.FMT_BINARY)
    os.replace(temporary, out)


if __name__ == "__main__":
    main()
