#!/usr/bin/env python3
"""Both window programs given a display that nobody answers: a French
message on standard error and exit status 1, never Qt's abort."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def unused_display():
    """A display number no X server holds (other tests start Xvfb side by
    side): the first free one from 4000 up."""
    for number in range(4000, 4100):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise unittest.SkipTest("every display from :4000 to :4099 is taken")


class UnreachableScreen(unittest.TestCase):
    def run_without_screen(self, program, *arguments, **variables):
        env = {k: v for k, v in os.environ.items()
               if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY")}
        env.update(variables)
        with tempfile.TemporaryDirectory(prefix="talora-screen-") as home:
            env.update({"HOME": home, "XDG_RUNTIME_DIR": home, "TALORA_DRIVES": f"C={home}"})
            return subprocess.run([program, *arguments], env=env, capture_output=True,
                                  text=True, stdin=subprocess.DEVNULL, timeout=60)

    def test_each_program_says_so_in_french(self):
        cases = [
            (ARGS.taloset, ("/nulle/part/",), "Pour installer sans fenêtre"),
            (ARGS.talovue, (), "Sans écran"),
            (ARGS.talovue, ("--print-all", "/nulle/part/X.QCM"), "Sans écran"),
        ]
        for display in (unused_display(), "unix:/nulle/part/socket"):
            for program, arguments, hint in cases:
                with self.subTest(program=os.path.basename(program), arguments=arguments,
                                  display=display):
                    result = self.run_without_screen(program, *arguments, DISPLAY=display)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("impossible d'ouvrir l'écran (DISPLAY=" + display + ")",
                                  result.stderr)
                    self.assertIn(hint, result.stderr)
                    self.assertNotIn("qt.qpa", result.stderr)
                    self.assertNotIn("platform plugin", result.stderr)

    def test_the_headless_installer_needs_no_screen(self):
        result = self.run_without_screen(ARGS.taloset, "--help", DISPLAY=unused_display())
        self.assertEqual(result.returncode, 0, result.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--talovue", required=True)
    parser.add_argument("--taloset", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
