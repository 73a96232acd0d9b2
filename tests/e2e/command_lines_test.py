#!/usr/bin/env python3
"""The four programs' command lines as a French user meets them: a wrong
option, an option without its value and the help, all in French and naming
the program, never the path it was started from."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# Words of Qt's own parser that must never reach the user.
ENGLISH = ("Usage:", "Unknown option", "Missing value", "Unexpected value", "\nOptions:\n",
           "\nArguments:\n", "Displays")


class CommandLines(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talora-cli-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # The installer is run from a copy, as INSTALLE runs it.
        self.copy = os.path.join(self.home, "talora-installe.XYZ", "TALOSET")
        os.makedirs(os.path.dirname(self.copy))
        shutil.copy(ARGS.taloset, self.copy)

    def run_program(self, program, *arguments, lang="fr_FR.UTF-8"):
        env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                   XDG_STATE_HOME=self.home, XDG_CONFIG_HOME=self.home,
                   TALORA_DRIVES=f"C={self.home}", LANG=lang, LC_ALL=lang,
                   QT_QPA_PLATFORM="offscreen")
        return subprocess.run([program, *arguments], env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)

    def programs(self):
        # (name, program, an option that takes a value)
        return [("talovue", ARGS.talovue, "--format"), ("taloxe", ARGS.taloxe, "--recover"),
                ("taloedit", ARGS.taloedit, "--output"), ("taloset", self.copy, "--drive")]

    def test_errors_in_french(self):
        for lang in ("fr_FR.UTF-8", "C"):
            for name, program, valued in self.programs():
                cases = [
                    (("--nonesuch",), "option inconnue : « --nonesuch »"),
                    ((valued,), f"il manque la valeur de l'option « {valued} »"),
                ]
                if name != "talovue":  # talovue names it in its own words
                    cases.append((("-install",), "option inconnue : « -install » (une option "
                                                 "longue s'écrit avec « -- »)"))
                if name == "taloset":
                    cases.append((("--yes=oui", "A:\\"), "l'option « --yes » ne prend pas de valeur"))
                # A value given twice is said, never one of the two taken in
                # silence; under its short and long names alike.
                cases.append(((valued, "a", valued + "=b"),
                              f"l'option « {valued} » est donnée deux fois"))
                cases.append((("-h", "--help"), "l'option « --help » est donnée deux fois"))
                for arguments, said in cases:
                    with self.subTest(program=name, arguments=arguments, lang=lang):
                        result = self.run_program(program, *arguments, lang=lang)
                        self.assertNotEqual(result.returncode, 0, result.stderr)
                        self.assertIn(said, result.stderr)
                        self.assertEqual(result.stdout, "")
                        for word in ENGLISH:
                            self.assertNotIn(word, result.stderr)

    def test_help_in_french_with_the_programs_name(self):
        for name, program, _ in self.programs():
            with self.subTest(program=name):
                result = self.run_program(program, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                first = result.stdout.splitlines()[0]
                self.assertTrue(first.startswith(f"Utilisation : {name} [options]"), first)
                self.assertIn("\nOptions :\n", result.stdout)
                self.assertNotIn(self.home, result.stdout)
                for word in ENGLISH:
                    self.assertNotIn(word, result.stdout)

    def test_one_version_everywhere(self):
        # The project's version, in one format, whatever the program.
        for name, program, _ in self.programs():
            with self.subTest(program=name):
                result = self.run_program(program, "--version")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"{name.upper()} {ARGS.version}\n")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for program in ("talovue", "taloxe", "taloedit", "taloset"):
        parser.add_argument("--" + program, required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
