#!/usr/bin/env python3
"""The release entries written by hand name the project's version: the newest entry of the Debian
changelog and the newest release of the AppStream metadata.

Usage: check_version.py VERSION CHANGELOG METAINFO
"""

import re
import sys
import unittest
import xml.etree.ElementTree as ElementTree

VERSION = CHANGELOG = METAINFO = None


class ReleaseEntriesTest(unittest.TestCase):
    def test_the_changelog_opens_with_this_version(self):
        with open(CHANGELOG, encoding="utf-8") as f:
            first = f.readline()
        entry = re.match(r"^vorlix \(([^)]*)\) ", first)
        self.assertIsNotNone(entry, first)
        self.assertEqual(entry.group(1), VERSION)

    def test_the_newest_release_of_the_metadata_is_this_version(self):
        releases = ElementTree.parse(METAINFO).getroot().find("releases")
        self.assertIsNotNone(releases)
        # AppStream lists the releases newest first.
        self.assertEqual([r.get("version") for r in releases][:1], [VERSION])


if __name__ == "__main__":
    VERSION, CHANGELOG, METAINFO = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
