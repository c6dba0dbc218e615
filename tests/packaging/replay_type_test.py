"""The replay files' type as the desktop finds it: the type's file installed into a database of
types of its own, built by update-mime-database and asked by gio, for a recorded replay under its
extension and under another name, and for files that are no replay.

Usage: replay_type_test.py MIME_XML REPLAY_SUMMARY
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MIME_XML = None
SUMMARY = None
TYPE = "application/x-vorlix-replay"


class ReplayTypeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vorlix-mime-")
        packages = os.path.join(cls.folder, "mime", "packages")
        os.makedirs(packages)
        shutil.copy(MIME_XML, os.path.join(packages, "org.vorlix_k8.vorlix.xml"))
        subprocess.run(["update-mime-database", os.path.join(cls.folder, "mime")], check=True,
                       capture_output=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def content_type(self, path):
        env = dict(os.environ, XDG_DATA_DIRS=self.folder, XDG_DATA_HOME=self.folder)
        done = subprocess.run(["gio", "info", "-a", "standard::content-type", path],
                              capture_output=True, text=True, env=env, timeout=60)
        for line in done.stdout.splitlines():
            if "standard::content-type:" in line:
                return line.split(":", 3)[-1].strip()
        raise AssertionError("gio gave no type: " + done.stdout + done.stderr)

    def test_a_replay_is_known_by_its_extension_and_by_its_magic_word(self):
        replay = os.path.join(self.folder, "game.vxr")
        subprocess.run([SUMMARY, "--single", "4", "4", replay], check=True, timeout=60)
        renamed = os.path.join(self.folder, "shared-by-a-friend")
        shutil.copy(replay, renamed)
        text = os.path.join(self.folder, "notes.txt")
        with open(text, "w") as file:
            file.write("VXR is not a replay\n")
        for path, expected in ((replay, TYPE), (renamed, TYPE), (text, "text/plain")):
            with self.subTest(path=os.path.basename(path)):
                self.assertEqual(self.content_type(path), expected)


if __name__ == "__main__":
    MIME_XML = os.path.abspath(sys.argv.pop(1))
    SUMMARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
