#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over the project's sources and tests with the
compile commands of a build folder; any finding fails. The Windows backend is read with the
commands of the build's cross build (<build>/windows) as that compiler's target.

A file that came out clean is remembered by what clang-tidy reads: the contents of every file its
object was compiled from (the build's own dependency lists), its compile options, the checks of
every folder and clang-tidy's version. Only a file whose key is new is checked again; the cache is
a folder of empty files named by key (TAVREL_TIDY_CACHE, default ~/.cache/tavrel/clang-tidy).

Usage: scripts/tidy.py [--changed-since REV] [build folder, default build-test]
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent


def git_files(*patterns):
    out = subprocess.run(["git", "ls-files", *patterns], cwd=TOP, check=True,
                         capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line]


def changed_files(since):
    """Files changed between since's merge base with HEAD and the work tree, new ones included."""
    base = subprocess.run(["git", "merge-base", since, "HEAD"], cwd=TOP, check=True,
                          capture_output=True, text=True).stdout.strip()
    changed = subprocess.run(["git", "diff", "--name-only", base], cwd=TOP, check=True,
                             capture_output=True, text=True).stdout.splitlines()
    new = subprocess.run(["git", "ls-files", "--others", "--exclude-standard"], cwd=TOP,
                         check=True, capture_output=True, text=True).stdout.splitlines()
    return set(changed) | set(new)


def load_commands(build):
    path = build / "compile_commands.json"
    if not path.is_file():
        return None
    entries = {}
    for entry in json.loads(path.read_text()):
        args = entry.get("arguments") or shlex.split(entry["command"])
        entries[str(Path(entry["file"]).resolve())] = (args, entry["directory"])
    return entries


def object_of(args):
    return args[args.index("-o") + 1] if "-o" in args else None


def ninja_deps(build):
    """Every object's inputs as the last build saw them (the compiler's own dependency lists);
    objects whose list is out of date are left out."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line.startswith("    "):
            if current is not None:
                deps[current].append(line.strip())
        elif line.strip():
            name, _, state = line.partition(": #deps")
            current = name if state.rstrip().endswith("(VALID)") else None
            if current is not None:
                deps[current] = []
    return deps


class Checker:
    def __init__(self, build, cache):
        self.build = build
        self.cache = cache
        version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True,
                                 text=True).stdout
        # Every folder's checks: a file is read with those of the folders above it.
        salt = hashlib.sha256(version.encode())
        for config in sorted(git_files(".clang-tidy", "*/.clang-tidy")):
            salt.update(b"\0" + config.encode() + b"\0" + (TOP / config).read_bytes())
        self.salt = salt.digest()
        self.deps = {}
        self.digests = {}

    def normalise(self, text):
        # The same sources in another clone or build folder give the same key.
        return text.replace(str(self.build), "<build>").replace(str(TOP), "<top>")

    def digest_of(self, path):
        if path not in self.digests:
            try:
                self.digests[path] = hashlib.sha256(Path(path).read_bytes()).hexdigest()
            except OSError:
                self.digests[path] = "missing"
        return self.digests[path]

    def prepare(self, databases):
        for database in databases:
            self.deps[database] = ninja_deps(database)

    def key(self, args, directory, database, extra):
        """What clang-tidy reads: every file the compiler read for the object, by content (comments
        too, so NOLINT marks count), the options, the checks and clang-tidy's version. Nothing
        where the object was not built from the present sources."""
        output = object_of(args)
        inputs = self.deps[database].get(output) if output else None
        if inputs is None:
            return None
        digest = hashlib.sha256(self.salt)
        digest.update(self.normalise(" ".join(args[1:] + extra)).encode())
        for name in sorted(inputs):
            path = name if os.path.isabs(name) else os.path.join(directory, name)
            path = os.path.normpath(path)
            digest.update(f"\0{self.normalise(path)}\0{self.digest_of(path)}".encode())
        return digest.hexdigest()

    def check(self, file, args, directory, database, extra):
        key = self.key(args, directory, database, extra)
        if key and (self.cache / key).exists():
            return file, True, True, ""
        result = subprocess.run(["clang-tidy", "-p", str(database), "--quiet", *extra, file],
                                cwd=TOP, capture_output=True, text=True)
        clean = result.returncode == 0
        if clean and key:
            (self.cache / key).touch()
        report = "" if clean else result.stdout + result.stderr
        return file, clean, False, report


def cross_extra(commands):
    """The cross compiler's target and header folders, which clang does not find by itself."""
    args, _ = next(iter(commands.values()))
    compiler = args[0]
    probe = subprocess.run([compiler, "-E", "-x", "c++", "-v", "-"], input="",
                           capture_output=True, text=True)
    dirs, inside = [], False
    for line in probe.stderr.splitlines():
        if line.startswith("#include <...> search starts here:"):
            inside = True
        elif line.startswith("End of search list"):
            inside = False
        elif inside:
            dirs.append(line.strip())
    target = Path(compiler).name.split("-g++")[0]
    return [f"--extra-arg=--target={target}"] + [f"--extra-arg=-isystem{d}" for d in dirs]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(TOP / "build-test"))
    parser.add_argument("--changed-since", metavar="REV",
                        help="check only the files changed since REV's merge base with HEAD")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    cache = Path(os.environ.get("TAVREL_TIDY_CACHE")
                 or Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache")
                 / "tavrel" / "clang-tidy")
    cache.mkdir(parents=True, exist_ok=True)

    linux = load_commands(build)
    if linux is None:
        sys.exit(f"error: no compile commands in {build}; configure and build it first")
    windows_build = build / "windows"
    windows = load_commands(windows_build)
    wanted = None
    if options.changed_since:
        wanted = changed_files(options.changed_since)
    elif windows is None:
        sys.exit(f"error: no compile commands of the Windows build in {windows_build}")

    # The tests' build passes GCC-only warning options, which clang does not know.
    jobs = []
    for file in git_files("src/*.cpp", "tests/*.cpp"):
        full = str(TOP / file)
        if full in linux and (wanted is None or file in wanted):
            args, directory = linux[full]
            jobs.append((file, args, directory, build, ["--extra-arg=-Wno-unknown-warning-option"]))
    if windows:
        extra = cross_extra(windows)
        for file in git_files("src/win32/*.cpp"):
            full = str(TOP / file)
            if full in windows and (wanted is None or file in wanted):
                args, directory = windows[full]
                jobs.append((file, args, directory, windows_build, extra))

    checker = Checker(build, cache)
    checker.prepare({job[3] for job in jobs})
    failed, cached = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for file, clean, from_cache, report in pool.map(lambda job: checker.check(*job), jobs):
            cached += from_cache
            if not clean:
                failed += 1
                sys.stdout.write(report)
                print(f"error: clang-tidy finds fault with {file}")
    print(f"clang-tidy: {len(jobs)} files, {cached} known clean, {failed} with findings")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
