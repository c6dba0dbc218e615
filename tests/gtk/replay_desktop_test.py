"""A game played by keys on the desktop program, then its replay watched with --replay: each
screenshot taken during play, at the tick the program's frame log gives it, is the replay's
screenshot when the replay stands paused at that tick, and the window's title says it is a replay.
A bad file is an ERROR box that names it.

Run as: dbus-run-session -- python3 replay_desktop_test.py PATH_TO_PROGRAM
"""

import hashlib
import os
import shutil
import sys
import tempfile
import time
import unittest

import desktop_test
from desktop_test import wait_for, STEP_TIMEOUT

REPLAY_TITLE = "^VORLIX K/8 replay "


def frame_log(path):
    """The program's frame log: [("frame", tick, sha1 of the frame's bytes) or ("paused", tick)]."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="ascii") as log:
        lines = [line.split() for line in log.read().splitlines(keepends=True)
                 if line.endswith("\n")]
    return [(words[0], int(words[1]), *words[2:]) for words in lines]


def ticks_of(shots, log):
    """The tick at which each screenshot, taken in this order, was presented: the first frame of
    the log with its pixels after the one before's. A screenshot shows the last frame of its tick,
    every event of the tick played, as a replay paused after that tick does."""
    frames = [entry for entry in log if entry[0] == "frame"]
    ticks, at = [], 0
    for index, shot in enumerate(shots):
        digest = hashlib.sha1(shot).hexdigest()
        while at < len(frames) and frames[at][2] != digest:
            at += 1
        if at == len(frames):
            raise AssertionError("screenshot %d of the game is no frame the game presented after "
                                 "the one before" % index)
        tick = frames[at][1]
        if at + 1 < len(frames) and frames[at + 1][1] == tick:
            raise AssertionError("screenshot %d shows a frame that tick %d went on to change"
                                 % (index, tick))
        ticks.append(tick)
    return ticks


def replays_in(folder):
    found = os.path.join(folder, "vorlix", "replays")
    return sorted(os.listdir(found)) if os.path.isdir(found) else []


class ReplayWindowTest(desktop_test.DesktopCase):
    def setUp(self):
        super().setUp()
        self.data = tempfile.mkdtemp(prefix="vorlix-data-")
        self.addCleanup(shutil.rmtree, self.data)
        os.environ["XDG_DATA_HOME"] = self.data
        self.addCleanup(os.environ.pop, "VORLIX_FRAME_LOG", None)
        self.addCleanup(os.environ.pop, "VORLIX_REPLAY_PAUSES", None)

    def title_is(self, program, title):
        return wait_for(lambda: program.find_window("^" + title.replace("(", r"\(")
                                                    .replace(")", r"\)") + "$"),
                        "the title " + title)

    def play_a_game(self):
        """Super EASY: a few cursor moves, each screenshot kept, then the well raised by hand
        until it tops out; the game's replay file once it is kept, the screenshots and the ticks
        they were presented at."""
        log = os.path.join(self.data, "play.log")
        os.environ["VORLIX_FRAME_LOG"] = log
        program = self.launch()
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select" and f.level_cursor() == 2,
                           "level selection at NORMAL")
        program.key("Up", "Up")
        program.wait_frame(lambda f: f.level_cursor() == 0, "Super EASY")
        program.key("space")
        seen = [program.wait_frame(lambda f: f.screen() == "playing", "the game").frame_bytes()]

        def a_later_tick():
            # A replay shows a tick once all its events are played: the next key waits for a frame
            # of a later tick (the next rise), so that no key of the same tick changes the frame
            # just kept, however late a busy machine runs the game's ticks.
            last = max((entry[1] for entry in frame_log(log) if entry[0] == "frame"), default=0)
            wait_for(lambda: any(entry[0] == "frame" and entry[1] > last
                                 for entry in frame_log(log)), "a frame of a later tick")

        for key in ("Up", "Up", "Up", "Down"):
            a_later_tick()
            # A rise meanwhile carries the cursor up a row too: the frame the key changed is the
            # one kept.
            before = program.frame().frame_bytes()
            program.key(key)
            frame = program.wait_frame(lambda f, before=before: f.frame_bytes() != before,
                                       "the cursor moved by " + key)
            seen.append(frame.frame_bytes())
        a_later_tick()
        # Down on the bottom row raises the well; a clear animation drops the keys meanwhile.
        deadline = time.monotonic() + 90
        while not replays_in(self.data) and time.monotonic() < deadline:
            program.key("Down")
            time.sleep(0.1)
        files = wait_for(lambda: replays_in(self.data), "the replay to be kept")
        self.assertRegex(files[0], r"^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_single_super-easy\.vxr$")
        seen.append(program.frame().frame_bytes())
        program.close()
        self.programs.remove(program)
        return os.path.join(self.data, "vorlix", "replays", files[0]), seen, ticks_of(seen,
                                                                                   frame_log(log))

    def test_a_replay_shows_the_screenshots_of_its_game_at_their_ticks(self):
        path, seen, ticks = self.play_a_game()
        self.assertEqual(ticks, sorted(ticks))
        self.assertGreater(ticks[-1], ticks[-2])
        # The replay pauses itself on each of those ticks: what the test compares stands still,
        # however slowly the machine runs.
        log = os.path.join(self.data, "replay.log")
        os.environ["VORLIX_FRAME_LOG"] = log
        os.environ["VORLIX_REPLAY_PAUSES"] = ",".join(str(tick) for tick in ticks)
        desktop_test.MAIN_TITLE = REPLAY_TITLE
        try:
            program = self.launch("--replay", path, first_screen="playing")
        finally:
            desktop_test.MAIN_TITLE = "^VORLIX K/8$"
        self.title_is(program, "VORLIX K/8 replay (1x, paused)")
        # Twice the speed from the first pause on: the pauses come at their ticks all the same.
        program.key("Right")
        self.title_is(program, "VORLIX K/8 replay (2x, paused)")
        stops = sorted(set(ticks))
        for index, tick in enumerate(stops):
            paused = wait_for(lambda: [entry[1] for entry in frame_log(log)
                                       if entry[0] == "paused"][index:], "the pause at %d" % tick)
            self.assertEqual(paused[0], tick)
            for shot, at in zip(seen, ticks):
                if at == tick:
                    # The tick's last frame is drawn once the timer's turn that paused is over.
                    program.wait_frame(lambda f, shot=shot: f.frame_bytes() == shot,
                                       "the game's screenshot at tick %d" % tick)
            if index + 1 < len(stops):
                program.key("space")
        self.title_is(program, "VORLIX K/8 replay (ended)")
        # Esc ends the watch: the game's title screen, under the game's own title.
        program.key("Escape")
        wait_for(lambda: program.find_window("^VORLIX K/8$"), "the game's own title")
        program.wait_frame(lambda f: f.screen() == "title", "the title screen")

    def test_a_bad_file_is_an_error_box_that_names_it(self):
        cut = os.path.join(self.data, "cut.vxr")
        with open(cut, "wb") as file:
            file.write(b"VXRP\x01\x04")
        for path, text in ((cut, "replay ERROR: %s: the file is cut short" % cut),
                           (os.path.join(self.data, "none.vxr"),
                            "replay ERROR: %s: No such file or directory"
                            % os.path.join(self.data, "none.vxr"))):
            with self.subTest(path=path):
                with self.own_program("--replay", path) as program:
                    box = program.wait_window("^ERROR$")
                    self.assertIsNotNone(program.accessible(text, "label"))
                    program.key("Return", window=box)
                    program.wait_gone("^ERROR$")
                    self.assertEqual(program.frame().screen(), "title")
                    self.assertIsNotNone(program.find_window("^VORLIX K/8$"))


if __name__ == "__main__":
    desktop_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    desktop_test.start_display()
    try:
        unittest.main(verbosity=2)
    finally:
        desktop_test.XVFB.terminate()
        desktop_test.XVFB.wait(timeout=STEP_TIMEOUT)
