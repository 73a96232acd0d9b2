#!/usr/bin/env python3
"""The headless commands start with Qt Core alone: neither TALOVUE nor
TALOEDIT links Qt's Gui, Widgets or PrintSupport, a command over the files
never loads them, and the window library that holds the window and printing
is found beside the program (in any letter case) or said missing in French."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
WINDOW_LIBRARIES = ("libQt6Gui.so", "libQt6Widgets.so", "libQt6PrintSupport.so")


def loaded_libraries(stderr):
    """The shared objects the dynamic loader mapped, from LD_DEBUG=files."""
    return {os.path.basename(m.group(1))
            for m in re.finditer(r"file=(\S+) \[\d+\];\s+generating link map", stderr)}


class HeadlessLibraries(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="talora-headless-")
        self.addCleanup(shutil.rmtree, self.temp, True)
        self.empty = os.path.join(self.temp, "vide")
        os.makedirs(self.empty)
        shutil.copy(os.path.join(ARGS.samples, "GEO.QCM"), self.empty)
        self.env = dict(os.environ, HOME=self.temp, XDG_RUNTIME_DIR=self.temp,
                        TALORA_DRIVES=f"C={self.temp}", QT_QPA_PLATFORM="offscreen",
                        LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8")

    def run_program(self, *command, debug=False):
        env = dict(self.env, LD_DEBUG="files") if debug else self.env
        return subprocess.run(list(command), env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=120)

    def test_programs_link_no_window_library(self):
        for program in (ARGS.talovue, ARGS.taloedit):
            with self.subTest(program=os.path.basename(program)):
                dynamic = subprocess.run(["readelf", "-d", program], capture_output=True,
                                         text=True, check=True).stdout
                needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
                self.assertIn("libQt6Core.so.6", needed)
                for library in WINDOW_LIBRARIES:
                    self.assertFalse([n for n in needed if n.startswith(library)], needed)

    def test_headless_commands_load_no_window_library(self):
        questionnaire = os.path.join(ARGS.samples, "GEO.QCM")
        empty = os.path.join(self.empty, "GEO.QCM")
        workbook = os.path.join(self.temp, "classe.xlsx")
        bank = os.path.join(self.temp, "geo.gift")
        cases = [
            (ARGS.talovue, "--summary", empty),
            (ARGS.talovue, "--summary", questionnaire, "--format", "csv"),
            (ARGS.talovue, "--stats", questionnaire),
            (ARGS.talovue, "--answers", questionnaire),
            (ARGS.talovue, "--results", questionnaire, "ALICE.REP"),
            (ARGS.talovue, "--show", questionnaire, "ALICE.REP"),
            (ARGS.talovue, "--export", questionnaire, "--output", workbook),
            (ARGS.talovue, "--version"),
            (ARGS.taloedit, "--export", questionnaire, "--format", "gift", "--output", bank),
            (ARGS.taloedit, "--import", bank, "--output", os.path.join(self.temp, "GEO2.QCM")),
        ]
        for command in cases:
            with self.subTest(command=" ".join(os.path.basename(c) for c in command)):
                result = self.run_program(*command, debug=True)
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                loaded = loaded_libraries(result.stderr)
                self.assertIn("libQt6Core.so.6", loaded)
                self.assertFalse([n for n in loaded if n.startswith(WINDOW_LIBRARIES)],
                                 sorted(loaded))
                self.assertNotIn("talovue-window.so", loaded)
                self.assertNotIn("talovue-print.so", loaded)
                self.assertNotIn("taloedit-window.so", loaded)

    def test_printing_loads_the_print_library_alone(self):
        # Printing needs Qt Gui, not the window nor the paper tests' readers.
        trace = os.path.join(self.temp, "trace.txt")
        result = self.run_program(ARGS.talovue, "--print",
                                  os.path.join(ARGS.samples, "GEO.QCM"), "ALICE.REP",
                                  "--printer", "trace:" + trace, debug=True)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        loaded = loaded_libraries(result.stderr)
        self.assertIn("talovue-print.so", loaded)
        self.assertIn("libQt6Gui.so.6", loaded)
        self.assertNotIn("talovue-window.so", loaded)
        self.assertFalse([n for n in loaded if n.startswith(("libopencv", "libzbar", "libpoppler"))],
                         sorted(loaded))
        with open(trace, encoding="latin-1") as handle:
            self.assertIn("Alice Durand", handle.read())

    def test_paper_commands_load_the_window_library(self):
        paper = os.path.join(self.temp, "sujet.pdf")
        result = self.run_program(ARGS.talovue, "--question-paper",
                                  os.path.join(ARGS.samples, "GEO.QCM"), "--output", paper,
                                  debug=True)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertIn("talovue-window.so", loaded_libraries(result.stderr))
        with open(paper, "rb") as handle:
            self.assertEqual(handle.read(5), b"%PDF-")

    def test_window_library_beside_the_program(self):
        # A program copied alone: the commands over the files still work,
        # printing says in French what is missing; the library laid beside
        # it in capitals (as the diskettes install it) is found.
        alone = os.path.join(self.temp, "TALORA")
        os.makedirs(alone)
        program = os.path.join(alone, "TALOVUE")
        shutil.copy(ARGS.talovue, program)
        questionnaire = os.path.join(ARGS.samples, "GEO.QCM")
        summary = self.run_program(program, "--summary", questionnaire)
        self.assertEqual(summary.returncode, 0, summary.stderr)
        self.assertIn("ALICE.REP", summary.stdout)
        trace = os.path.join(self.temp, "trace.txt")
        printing = (program, "--print", questionnaire, "ALICE.REP", "--printer", "trace:" + trace)
        missing = self.run_program(*printing)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("talovue : la bibliothèque des fenêtres talovue-print.so est introuvable",
                      missing.stderr)
        self.assertIn(alone, missing.stderr)
        self.assertFalse(os.path.exists(trace))
        shutil.copy(os.path.join(os.path.dirname(ARGS.talovue), "talovue-print.so"),
                    os.path.join(alone, "TALOVUE-PRINT.SO"))
        found = self.run_program(*printing)
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertTrue(os.path.isfile(trace))
        # A file of that name that is no library is refused, not obeyed.
        with open(os.path.join(alone, "TALOVUE-PRINT.SO"), "wb") as handle:
            handle.write(b"\x7fELF pas une bibliotheque")
        broken = self.run_program(*printing)
        self.assertEqual(broken.returncode, 1)
        self.assertIn("ne peut pas être chargée", broken.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--talovue", required=True)
    parser.add_argument("--taloedit", required=True)
    parser.add_argument("--samples", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
