#!/usr/bin/env python3
"""The install of a build tree into a prefix of its own, as a player runs it
(cmake --install build/release --prefix ~/.local): every file in its place and nothing else, the
desktop entry, icons and metadata under the game's AppStream id as AppStream finds them, and an
install that needs nothing built but what scripts/play builds.

Usage: install_test.py BUILD_DIR PREFIX
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = PREFIX = SOURCE = None
ICON_SIZES = [16, 32, 48, 64, 128, 256]
INSTALL = None  # the finished install: its status and what it printed


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise LookupError(name)


def installed(path):
    return os.path.join(PREFIX, path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def app_id():
    component = ElementTree.parse(
        os.path.join(SOURCE, "packaging", "org.vorlix_k8.vorlix.metainfo.xml")).getroot()
    return component.findtext("id"), component.findtext("launchable")


class InstallTest(unittest.TestCase):
    def setUp(self):
        status, output = INSTALL
        self.assertEqual(status, 0, output)

    def test_every_file_is_in_its_place_and_nothing_else(self):
        component, desktop_id = app_id()
        expected = {"bin/vorlix", "bin/vorlix-cpu", "share/applications/" + desktop_id,
                    "share/metainfo/%s.metainfo.xml" % component,
                    "share/mime/packages/%s.xml" % component,
                    "share/man/man6/vorlix.6.gz", "share/man/man6/vorlix-cpu.6.gz",
                    "share/doc/vorlix/copyright", "share/doc/vorlix/changelog.gz"}
        expected |= {"share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, component)
                     for size in ICON_SIZES}
        found = set()
        for folder, _, files in os.walk(PREFIX):
            found |= {os.path.relpath(os.path.join(folder, name), PREFIX) for name in files}
        self.assertEqual(sorted(found), sorted(expected))
        for program in ("vorlix", "vorlix-cpu"):
            with self.subTest(program=program):
                self.assertTrue(os.access(installed("bin/" + program), os.X_OK))
                self.assertEqual(read(installed("bin/" + program)),
                                 read(os.path.join(BUILD, "bin", program)))

    def test_desktop_entry_and_icons_are_named_by_the_metadatas_id(self):
        component, desktop_id = app_id()
        self.assertEqual(desktop_id, component + ".desktop")
        entry = read(installed("share/applications/" + desktop_id)).decode()
        self.assertIn("\nIcon=%s\n" % component, entry)

    def test_appstream_finds_the_metadata_and_its_desktop_entry_in_the_installed_tree(self):
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (Debian package appstream)")
        done = subprocess.run(["appstreamcli", "validate-tree", "--no-net", "--pedantic", PREFIX],
                              capture_output=True, text=True, timeout=60)
        output = done.stdout + done.stderr
        self.assertEqual((done.returncode, re.findall(r"^\s*[EW]: .*", output, re.MULTILINE)),
                         (0, []), output)

    def test_manual_pages_and_changelog_are_compressed_without_a_time_stamp(self):
        cases = [("share/man/man6/vorlix.6.gz", os.path.join(BUILD, "packaging", "vorlix.6")),
                 ("share/man/man6/vorlix-cpu.6.gz",
                  os.path.join(BUILD, "packaging", "vorlix-cpu.6")),
                 ("share/doc/vorlix/changelog.gz", os.path.join(SOURCE, "packaging", "changelog"))]
        for path, original in cases:
            with self.subTest(path=path):
                data = read(installed(path))
                # The gzip header: magic, deflate, no flags (so no file name), time stamp 0.
                self.assertEqual(data[:8], b"\x1f\x8b\x08\x00\x00\x00\x00\x00")
                self.assertEqual(gzip.decompress(data), read(original))
                self.assertEqual(os.stat(installed(path)).st_mode & 0o777, 0o644)
        self.assertEqual(read(installed("share/doc/vorlix/copyright")),
                         read(os.path.join(SOURCE, "packaging", "copyright")))

    def test_the_install_needs_nothing_built_but_what_scripts_play_builds(self):
        if not os.path.isfile(os.path.join(BUILD, "build.ninja")):
            self.skipTest("the build tree is not Ninja's: its build steps cannot be asked")
        with open(os.path.join(SOURCE, "scripts", "play"), encoding="utf-8") as f:
            build_line = re.search(r"^cmake --build .*--target ([\w -]+)$", f.read(), re.MULTILINE)
        self.assertIsNotNone(build_line, "scripts/play builds no named targets")
        targets = build_line.group(1).split()

        def ninja(*arguments):
            command = [cache_value("CMAKE_MAKE_PROGRAM"), "-C", BUILD, "-t"] + list(arguments)
            done = subprocess.run(command, check=True, capture_output=True, text=True, timeout=60)
            return done.stdout.splitlines()

        def in_build(path):
            return os.path.normpath(os.path.join(BUILD, path))

        # What a build step makes; the phony entries stand for sources and configured files.
        outputs = {in_build(path) for path, rule in
                   (line.rsplit(": ", 1) for line in ninja("targets", "all")) if rule != "phony"}
        # What building the targets makes: each target's own files and everything under them.
        made = {in_build(line) for line in ninja("inputs", *targets)}
        for target in targets:
            query = ninja("query", target)
            start = next(at for at, line in enumerate(query) if line.startswith("  input:"))
            inputs = query[start + 1:query.index("  outputs:")]
            made |= {in_build(target)} | {in_build(line.strip().lstrip("| ")) for line in inputs}
        # Every file of this build tree that an install script names: what it copies or reads.
        named = set()
        for folder, _, files in os.walk(BUILD):
            if "cmake_install.cmake" in files:
                with open(os.path.join(folder, "cmake_install.cmake"), encoding="utf-8") as f:
                    named |= {os.path.normpath(p) for p in re.findall(r'"(/[^"$]+)"', f.read())}
        needed = sorted(path for path in named if path in outputs and path not in made)
        self.assertEqual(needed, [], "cmake --install needs these files, which "
                                     "cmake --build --target %s does not make" % " ".join(targets))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    PREFIX = os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    SOURCE = cache_value("CMAKE_HOME_DIRECTORY")
    shutil.rmtree(PREFIX, ignore_errors=True)
    done = subprocess.run([cache_value("CMAKE_COMMAND"), "--install", BUILD, "--prefix", PREFIX],
                          capture_output=True, text=True, timeout=300)
    INSTALL = (done.returncode, done.stdout + done.stderr)
    unittest.main(verbosity=2)
