"""A game played by keys on the desktop program, then its replay watched with --replay: the
screenshots taken during play show again in the replay, in the same order, the last one last, and
the window's title says it is a replay. A bad file is an ERROR box that names it.

Run as: dbus-run-session -- python3 replay_desktop_test.py PATH_TO_PROGRAM
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

import desktop_test
from desktop_test import wait_for, STEP_TIMEOUT

REPLAY_TITLE = "^VORLIX K/8 replay "


def replays_in(folder):
    found = os.path.join(folder, "vorlix", "replays")
    return sorted(os.listdir(found)) if os.path.isdir(found) else []


class ReplayWindowTest(desktop_test.DesktopCase):
    def setUp(self):
        super().setUp()
        self.data = tempfile.mkdtemp(prefix="vorlix-data-")
        self.addCleanup(shutil.rmtree, self.data)
        os.environ["XDG_DATA_HOME"] = self.data

    def title_is(self, program, title):
        return wait_for(lambda: program.find_window("^" + title.replace("(", r"\(")
                                                    .replace(")", r"\)") + "$"),
                        "the title " + title)

    def play_a_game(self):
        """Super EASY: a few cursor moves, each screenshot kept, then the well raised by hand
        until it tops out; the game's replay file once it is kept."""
        program = self.launch()
        program.key("F1")
        program.wait_frame(lambda f: f.screen() == "level select" and f.level_cursor() == 2,
                           "level selection at NORMAL")
        program.key("Up", "Up")
        program.wait_frame(lambda f: f.level_cursor() == 0, "Super EASY")
        program.key("space")
        seen = [program.wait_frame(lambda f: f.screen() == "playing", "the game").frame_bytes()]
        # The first key comes two seconds in, before the first rise: time for the replay's window
        # to show and be paused on the game's first frame.
        time.sleep(2)
        for key in ("Up", "Up", "Up", "Down"):
            # A rise meanwhile carries the cursor up a row too: the frame the key changed is the
            # one kept.
            before = program.frame().frame_bytes()
            program.key(key)
            frame = program.wait_frame(lambda f, before=before: f.frame_bytes() != before,
                                       "the cursor moved by " + key)
            seen.append(frame.frame_bytes())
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
        return os.path.join(self.data, "vorlix", "replays", files[0]), seen

    def test_a_replay_shows_the_frames_of_its_game_in_their_order(self):
        path, seen = self.play_a_game()
        desktop_test.MAIN_TITLE = REPLAY_TITLE
        try:
            program = self.launch("--replay", path, first_screen="playing")
        finally:
            desktop_test.MAIN_TITLE = "^VORLIX K/8$"
        # Paused at once, before the first key's tick: the game's first frame.
        program.key("space")
        self.title_is(program, "VORLIX K/8 replay (1x, paused)")
        shown = [program.frame().frame_bytes()]
        # At half speed every frame the game showed for a tick lasts a tenth of a second.
        program.key("Left")
        self.title_is(program, "VORLIX K/8 replay (1/2x, paused)")
        program.key("space")
        self.title_is(program, "VORLIX K/8 replay (1/2x)")
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            ended = program.find_window(r"^VORLIX K/8 replay \(ended\)$")
            frame = program.frame().frame_bytes()
            if frame != shown[-1]:
                shown.append(frame)
            if ended:
                break
        self.assertIsNotNone(ended, "the replay ended")
        self.assertEqual(shown[0], seen[0], "the first frame")
        self.assertEqual(shown[-1], seen[-1], "the last frame")
        at = 0
        for index, frame in enumerate(seen):
            while at < len(shown) and shown[at] != frame:
                at += 1
            self.assertLess(at, len(shown), "frame %d of the game is not in the replay in its "
                            "order" % index)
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
