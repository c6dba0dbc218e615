#!/usr/bin/env python3
"""Each script that installs Debian packages names in its own lists everything it needs: every
command the script runs, and for the build it runs the generator, the compilers, the programs its
CMake files look for and the pkg-config modules they read. Each is found on this machine and traced
by dpkg to the package that brings it, which must be a package of the script's lists, one they
depend on, or one every Debian machine has. Nothing is installed: dpkg's database is only read.

Usage: package_lists_test.py SOURCE_DIR
"""

import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

SOURCE = None

# What CPack's Debian generator runs as packaging/CMakeLists.txt sets it up: file and
# dpkg-shlibdeps for the dependencies of the programs, strip for the stripped files.
CALLED_BY = {"cpack": [("file",), ("dpkg-shlibdeps",), ("strip",)]}
# The folders whose libraries and tools are optional (the tests, benchmarks and tools): their
# CMake files count only for a build that requires them.
DEVELOPER_PARTS = ("tests", "bench", "tools")
CMAKE_KEYWORDS = re.compile(r"^[A-Z][A-Z0-9_]*$")
# Words before a command that leave it the command: the shell's keywords, and exec.
KEYWORDS = {"if", "then", "elif", "else", "while", "until", "do", "!", "time", "exec", "{"}
# Debian's own folders: a command found in /usr/local or a user's folder is no package's.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin:/usr/games"


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, timeout=60)


def expand(word):
    """A word of a shell line as bash expands it here: braces, then a glob in the sources."""
    braces = re.search(r"\{([^{}]*,[^{}]*)\}", word)
    if braces:
        return [w for part in braces.group(1).split(",")
                for w in expand(word[:braces.start()] + part + word[braces.end():])]
    if any(c in word for c in "*?["):
        return sorted(os.path.relpath(p, SOURCE) for p in glob.glob(os.path.join(SOURCE, word)))
    return [word]


def list_files(script_text):
    """The package lists a script hands to scripts/install-packages."""
    lists = []
    for line in re.findall(r"^\s*scripts/install-packages (.*)$", script_text, re.MULTILINE):
        lists += [w for word in shlex.split(line) for w in expand(word)]
    return lists


def packages_in(list_file):
    with open(os.path.join(SOURCE, list_file), encoding="utf-8") as f:
        return [line.split()[0] for line in f if line.split() and not line.startswith("#")]


def shell_builtins():
    done = run("bash", "-c", "compgen -b; compgen -k")
    return set(done.stdout.split()) - KEYWORDS


def commands_in(script_text, builtins):
    """The commands a script runs: the first word of each simple command, less assignments,
    keywords, builtins, words the shell expands and the project's own files."""
    text = re.sub(r"\\\n", " ", script_text)
    found = []
    for line in text.splitlines():
        if line.lstrip().startswith("#"):
            continue
        for piece in re.split(r"\$\(|&&|\|\||[;|()`]", line):
            try:
                words = shlex.split(piece, comments=True)
            except ValueError:  # a quote that a split cut; its first word is whole all the same
                words = piece.split()
            while words and (re.match(r"^\w+=", words[0]) or words[0] in KEYWORDS):
                words.pop(0)
            if words and words[0] in builtins:
                continue
            if words and re.match(r"^[A-Za-z0-9_][\w.+-]*$", words[0]) \
                    and words[0] not in found:
                found.append(words[0])
    return found


def cmake_files(developer_parts):
    files = []
    for folder, folders, names in os.walk(SOURCE):
        relative = os.path.relpath(folder, SOURCE)
        top = relative.split(os.sep)[0]
        if top in ("build", ".git") or (top in DEVELOPER_PARTS and not developer_parts):
            folders[:] = []
            continue
        files += [os.path.join(folder, n) for n in names
                  if n == "CMakeLists.txt" or n.endswith(".cmake")]
    return files


def cmake_calls(files, command):
    """The arguments of each call of a CMake command in the files, as lists of words."""
    calls = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for arguments in re.findall(r"\b%s\s*\(([^)]*)\)" % command, text):
            calls.append(arguments.split())
    return calls


def build_needs(script_text):
    """What the builds a script runs need: tuples of commands, one of each tuple, and pkg-config
    modules."""
    with open(os.path.join(SOURCE, "CMakePresets.json"), encoding="utf-8") as f:
        presets = {p["name"]: p for p in json.load(f)["configurePresets"]}
    builds = []
    for name in re.findall(r"^\s*cmake --preset (\S+)", script_text, re.MULTILINE):
        preset = presets[name]
        builds.append((preset.get("generator"), preset.get("toolchainFile"),
                       preset.get("cacheVariables", {}).get("VORLIX_REQUIRE_DEVELOPER_PARTS")
                       == "ON"))
    for generator in re.findall(r"^\s*cmake -S .* -G (\S+)", script_text, re.MULTILINE):
        builds.append((generator, None, False))
    commands, modules = [], []
    for generator, toolchain, developer_parts in builds:
        files = cmake_files(developer_parts)
        if generator == "Ninja":
            commands.append(("ninja",))
        if toolchain:
            commands += [(c,) for c in toolchain_compilers(toolchain.replace("${sourceDir}",
                                                                             SOURCE))]
        else:
            # CMake's first choices, as nothing here sets CC or CXX.
            commands += [("c++",), ("cc",)]
            for call in cmake_calls(files, "pkg_check_modules"):
                found = [re.split(r"[<>=]", w)[0] for w in call[1:]
                         if not CMAKE_KEYWORDS.match(w)]
                modules += [m for m in found if m not in modules]
            if modules:
                commands.append(("pkg-config",))
        for call in cmake_calls(files, "find_program"):
            names = call[1:2]
            if "NAMES" in call:
                names = []
                for word in call[call.index("NAMES") + 1:]:
                    if CMAKE_KEYWORDS.match(word):
                        break
                    names.append(word)
            names = tuple(n for n in names if "$" not in n)
            if names and names not in commands:
                commands.append(names)
    return commands, modules


def checked_tools():
    """The tools the tests run through tests/packaging/check_tool.sh, which skips a test whose
    tool is missing: named PACKAGE:TOOL in its calls."""
    tools = []
    for path in cmake_files(True):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for pairs in re.findall(r"\$\{check\}((?:\s+[a-z0-9.+-]+:\S+)+)\s+--", text):
            tools += [pair.split(":", 1)[1] for pair in pairs.split()
                      if "$" not in pair and pair.split(":", 1)[1] not in tools]
    return tools


def toolchain_compilers(toolchain):
    with open(toolchain, encoding="utf-8") as f:
        text = f.read()
    values = {}
    for name, value in re.findall(r"^set\((\w+) ([^)\s]+)\)", text, re.MULTILINE):
        values[name] = re.sub(r"\$\{(\w+)\}", lambda m: values.get(m.group(1), ""), value)
    return [values[n] for n in ("CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_RC_COMPILER")
            if n in values]


class Packages:
    """The installed packages as dpkg knows them: what each depends on, what provides what."""

    def __init__(self):
        done = run("dpkg-query", "-W", "-f=${Package}\t${db:Status-Status}\t${Essential}\t"
                   "${Priority}\t${Provides}\t${Depends}, ${Pre-Depends}\n")
        self.depends, self.providers, self.base = {}, {}, set()
        for line in done.stdout.splitlines():
            name, status, essential, priority, provides, depends = line.split("\t")
            if status != "installed":
                continue
            self.depends.setdefault(name, set()).update(self.names(depends))
            for virtual in self.names(provides):
                self.providers.setdefault(virtual, set()).add(name)
            if essential == "yes" or priority == "required":
                self.base.add(name)
        self.base = self.closure(self.base)

    @staticmethod
    def names(field):
        return {re.sub(r"[\s(:].*", "", alternative.strip())
                for item in field.split(",") for alternative in item.split("|")
                if alternative.strip()}

    def closure(self, names):
        """The packages that installing names brings, as far as they are installed here."""
        seen, todo = set(), list(names)
        while todo:
            name = todo.pop()
            real_names = {name} if name in self.depends else set()
            for real in real_names | self.providers.get(name, set()):
                if real not in seen:
                    seen.add(real)
                    todo += self.depends[real]
        return seen


def owners(path):
    """The packages that own a file, through the symbolic links to it and the alternatives it is
    one of (any of their choices is one the package lists may bring)."""
    paths, todo = set(), [path]
    while todo:
        path = todo.pop()
        if path in paths:
            continue
        paths.add(path)
        if path.startswith("/etc/alternatives/"):
            todo += run("update-alternatives", "--list", os.path.basename(path)).stdout.split()
        elif os.path.islink(path):
            todo.append(os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path))))
    # A merged /usr: dpkg knows a file by the folder its package put it in.
    asked = sorted(paths | {re.sub(r"^/usr/", "/", p) for p in paths} |
                   {"/usr" + p for p in paths if not p.startswith("/usr/")})
    found = run("dpkg-query", "-S", *asked).stdout.splitlines()
    return {name.split(":")[0] for line in found if not line.startswith("diversion ")
            for name in line.split(": ")[0].split(", ")}


def module_file(module):
    search = run("pkg-config", "--variable", "pc_path", "pkg-config").stdout.strip()
    for folder in (f for f in search.split(":") if not f.startswith("/usr/local/")):
        candidate = os.path.join(folder, module + ".pc")
        if os.path.isfile(candidate):
            return candidate
    return None


class PackageListsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.packages = Packages()
        cls.builtins = shell_builtins()
        cls.scripts = {}
        for path in sorted(glob.glob(os.path.join(SOURCE, "scripts", "*"))):
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                if list_files(text):
                    cls.scripts[os.path.relpath(path, SOURCE)] = text

    def assert_brought(self, script, what, files, lists):
        brought = self.packages.closure(p for f in lists for p in packages_in(f))
        owned = set()
        for path in files:
            owned |= owners(path)
        if not owned:
            self.fail("%s: %s belongs to no Debian package here" % (script, what))
        if not owned & (brought | self.packages.base):
            self.fail("%s: %s comes from %s, which none of %s brings"
                      % (script, what, " or ".join(sorted(owned)), " ".join(lists)))

    def test_the_scripts_that_install_packages_are_found(self):
        self.assertLessEqual({"scripts/play", "scripts/package", "scripts/build-windows",
                              "scripts/test"}, set(self.scripts))

    def test_each_command_a_script_runs_comes_from_its_lists(self):
        for script, text in self.scripts.items():
            lists = list_files(text)
            commands = [(c,) for c in commands_in(text, self.builtins)]
            commands += [called for (c,) in list(commands) for called in CALLED_BY.get(c, [])]
            commands += build_needs(text)[0]
            if "ctest" in commands_in(text, self.builtins):
                commands += [(tool,) for tool in checked_tools()]
            for names in commands:
                with self.subTest(script=script, command=" or ".join(names)):
                    paths = [shutil.which(n, path=SYSTEM_PATH) for n in names]
                    found = [p for p in paths if p]
                    if not found:
                        self.fail("%s runs %s, which is not on this machine: no list brings "
                                  "it, or the lists are not installed here (scripts/test "
                                  "installs them all)" % (script, " or ".join(names)))
                    self.assert_brought(script, " or ".join(names), found, lists)

    def test_each_pkg_config_module_of_a_scripts_build_comes_from_its_lists(self):
        for script, text in self.scripts.items():
            for module in build_needs(text)[1]:
                with self.subTest(script=script, module=module):
                    path = module_file(module)
                    if path is None:
                        self.fail("%s builds with the pkg-config module %s, which is not on this "
                                  "machine" % (script, module))
                    self.assert_brought(script, "the pkg-config module " + module, [path],
                                        list_files(text))


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    if not shutil.which("dpkg-query"):
        print("SKIPPED: dpkg-query is not here: the package lists are Debian's")
        sys.exit(77)
    unittest.main(verbosity=2)
