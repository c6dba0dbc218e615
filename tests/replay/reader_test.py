"""Replays read by the Python reader of the format document and by the game's own reader alike:
seeded single games, and versus games between two copies of the computer's program over loopback,
played to a winner or left by one side mid-game; and every file the programs keep plays to its end.

Run as: python3 reader_test.py REPLAY_SUMMARY VORLIX_CPU
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import read_replay

SUMMARY = None
CPU = None
TIMEOUT = 120


def game_reader(path):
    """What the game's reader finds, and whether the replay plays to the end it states."""
    done = subprocess.run([SUMMARY, path], capture_output=True, timeout=TIMEOUT)
    return json.loads(done.stdout), done.stderr.decode().strip()


def kept(folder):
    files = sorted(os.listdir(folder))
    return [os.path.join(folder, name) for name in files]


class ReaderCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vorlix-replays-")
        self.addCleanup(shutil.rmtree, self.folder)

    def assert_read_alike(self, path):
        with open(path, "rb") as file:
            data = file.read()
        ours = read_replay.read(data)
        theirs, plays = game_reader(path)
        self.assertEqual(plays, "plays", path)
        self.assertEqual(ours, theirs)
        return ours


class SingleGames(ReaderCase):
    def test_seeded_games_read_alike(self):
        for seed, level in ((1, 1), (2, 2), (3, 4), (4000000000, 3)):
            with self.subTest(seed=seed, level=level):
                path = os.path.join(self.folder, "%d.vxr" % seed)
                subprocess.run([SUMMARY, "--single", str(seed), str(level), path], check=True,
                               timeout=TIMEOUT)
                replay = self.assert_read_alike(path)
                self.assertEqual(replay["mode"], "single")
                self.assertEqual(replay["level"], level)
                self.assertEqual(replay["end"]["ending"], 1)
                keys = [event for event in replay["events"] if event[0] == 1]
                self.assertGreater(len(keys), 10)
                self.assertEqual([event[1] for event in replay["events"]],
                                 sorted(event[1] for event in replay["events"]))

    def test_a_cut_file_is_cut_short(self):
        path = os.path.join(self.folder, "cut.vxr")
        subprocess.run([SUMMARY, "--single", "9", "4", path], check=True, timeout=TIMEOUT)
        with open(path, "rb") as file:
            data = file.read()
        for length in (0, 2, 30, len(data) - 1):
            with self.subTest(length=length):
                with self.assertRaisesRegex(read_replay.BadReplay, "cut short"):
                    read_replay.read(data[:length])


class TwoPrograms(ReaderCase):
    def serve(self, *args):
        server = subprocess.Popen([CPU, "--serve", "0", "--once", "--replays",
                                   os.path.join(self.folder, "server"), *args],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        self.addCleanup(lambda: server.poll() is None and server.kill())
        line = server.stdout.readline().decode()
        port = re.match(r"listening (\d+)", line)
        self.assertIsNotNone(port, line)
        return server, port.group(1)

    def connect(self, port, *args):
        client = subprocess.Popen([CPU, "--connect", "127.0.0.1:" + port, "--replays",
                                   os.path.join(self.folder, "client"), *args],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        self.addCleanup(lambda: client.poll() is None and client.kill())
        return client

    def test_a_game_to_one_winner_is_kept_on_both_sides(self):
        server, port = self.serve("--games", "1", "--level", "4", "--strength", "1", "--seed", "7")
        client = self.connect(port, "--games", "1", "--level", "4", "--strength", "3",
                              "--seed", "8")
        self.assertEqual(client.wait(timeout=TIMEOUT), 0)
        server.wait(timeout=TIMEOUT)
        endings = {}
        for side in ("server", "client"):
            files = kept(os.path.join(self.folder, side))
            self.assertEqual(len(files), 1, side)
            self.assertRegex(os.path.basename(files[0]),
                             r"^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_%s_super-hard\.vxr$" % side)
            replay = self.assert_read_alike(files[0])
            self.assertEqual(replay["mode"], side)
            self.assertEqual(replay["opponentLevel"], 4)
            received = [event for event in replay["events"] if event[0] == 2]
            self.assertTrue(any(message[0] == 1024 for event in received
                                for message in event[2]), side)
            endings[side] = replay["end"]["ending"]
        self.assertEqual(sorted(endings.values()), [2, 3])

    def test_a_player_who_leaves_mid_game_is_kept_as_it_left(self):
        server, port = self.serve("--level", "0", "--strength", "3", "--seed", "5")
        client = self.connect(port, "--level", "0", "--strength", "3", "--seed", "6")
        # Both choose their level a second after level selection opens and play on; a few
        # seconds in, the client's program is killed.
        time.sleep(6)
        client.send_signal(signal.SIGKILL)
        client.wait(timeout=TIMEOUT)
        server.wait(timeout=TIMEOUT)
        files = kept(os.path.join(self.folder, "server"))
        self.assertEqual(len(files), 1)
        replay = self.assert_read_alike(files[0])
        closed = [event for event in replay["events"] if event[0] == 3 and event[2][0][0] == 4]
        self.assertEqual(len(closed), 1)


if __name__ == "__main__":
    SUMMARY = os.path.abspath(sys.argv.pop(1))
    CPU = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
