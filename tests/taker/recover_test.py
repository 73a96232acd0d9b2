#!/usr/bin/env python3
"""taloxe --recover as a teacher runs it, on journals sealed here by a writer
of another make (Python's hmac): the chain of digests as the journal format
means it, the exit status, what goes to standard output and error, and what
is written where."""

import argparse
import hashlib
import hmac
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
KEY = bytes(range(32))


def fnv1a(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def seal(lines, key=KEY):
    """The sealed text: each line, a blank, the HMAC-SHA256 of the previous
    digest, an LF and the line."""
    out, previous = [], ""
    for line in lines:
        previous = hmac.new(key, (previous + "\n" + line).encode(), hashlib.sha256).hexdigest()
        out.append(f"{line} {previous}\n")
    return "".join(out)


def chain_holds(text, key=KEY):
    previous = ""
    for line in text.splitlines():
        body, digest = line[:-65], line[-64:]
        previous = hmac.new(key, (previous + "\n" + body).encode(), hashlib.sha256).hexdigest()
        if digest != previous:
            return False
    return True


class Recover(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talora-recover-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.classe = os.path.join(self.home, "classe")
        os.mkdir(self.classe)
        subprocess.run([ARGS.samplegen, self.classe], check=True, capture_output=True)
        for name in os.listdir(self.classe):
            if name.endswith(".REP"):
                os.remove(os.path.join(self.classe, name))
        self.qcm = os.path.join(self.classe, "GEO.QCM")
        with open(self.qcm, "rb") as f:
            records = f.read()[:20 * 1380]
        self.questions = len(records) // 1380
        self.content = fnv1a(records)
        self.journals = os.path.join(self.home, "journaux")
        os.mkdir(self.journals)
        self.journal = os.path.join(self.journals, "20270105-090007-LUCIE.journal")

    def lines(self, *actions):
        return ["TALOXE-JOURNAL 2", "questionnaire " + self.qcm.encode().hex(),
                f"content {self.content:016x}", f"questions {self.questions}",
                "pupil " + "Lucie Zoé".encode("cp1252").hex(), "start 05/01/2027 09:00:07",
                *actions]

    def put(self, text, key=KEY):
        with open(self.journal, "w") as f:
            f.write(text)
        if key is not None:
            os.makedirs(os.path.join(self.journals, ".keys"), mode=0o700, exist_ok=True)
            with open(os.path.join(self.journals, ".keys", os.path.basename(self.journal) + ".key"),
                      "w") as f:
                f.write("TALOXE-KEY 1\n" + key.hex() + "\n")

    def recover(self, *extra):
        return subprocess.run([ARGS.taloxe, "--recover", self.journal, *extra], capture_output=True,
                              text=True, env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)

    def sheets(self):
        return sorted(n for n in os.listdir(self.classe) if n.endswith(".REP"))

    def test_a_sealed_journal_is_recovered_once_then_again_on_demand(self):
        self.put(seal(self.lines("set 1 2", "help 1", "at 2", "set 2 9", "help 2",
                                 "end 05/01/2027 09:40:00")))
        done = self.recover()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, os.path.join(self.classe, "LUCIEZOE.REP") + "\n")
        self.assertEqual(done.stderr, "")
        with open(os.path.join(self.classe, "LUCIEZOE.REP"), "rb") as f:
            self.assertEqual(f.read(), "Lucie Zoé\r\nGEO.QCM\r\n05/01/2027 09:00:07\r\n"
                             "05/01/2027 09:40:00\r\n2\r\n".encode("cp1252") +
                             b"\x02\x09" + b"\x00" * (self.questions - 2) + b"\r\n")
        # The hand-in is added to the journal, sealed in the same chain.
        with open(self.journal) as f:
            text = f.read()
        self.assertTrue(text.splitlines()[-1].startswith("written " + b"LUCIEZOE.REP".hex() + " "))
        self.assertTrue(chain_holds(text))

        twice = self.recover()
        self.assertEqual(twice.returncode, 1)
        self.assertIn("ce test a déjà été remis (fichier « LUCIEZOE.REP »)", twice.stderr)
        self.assertEqual(self.sheets(), ["LUCIEZOE.REP"])
        again = self.recover("--again")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("les outils de la classe verront deux feuilles de cet élève", again.stderr)
        self.assertEqual(self.sheets(), ["LUCIEZOE.REP", "LUCIEZOE2.REP"])

    def test_a_journal_that_does_not_hold_is_not_taken(self):
        sealed = seal(self.lines("set 1 2", "help 1", "set 2 9"))
        cases = [
            ("the help call erased", "".join(l + "\n" for l in sealed.splitlines() if "help 1" not in l),
             KEY, "il a été modifié en dehors de TALOXE (ligne 8)"),
            ("another key", sealed, bytes(32), "il a été modifié en dehors de TALOXE (ligne 1)"),
            ("no key", sealed, None, "est introuvable ou illisible : il ne peut pas être vérifié"),
            ("more questions", seal([l if not l.startswith("questions") else "questions 30"
                                     for l in self.lines()]), KEY, "il compte 30 questions"),
            ("an end before the start", seal(self.lines("end 05/01/2027 08:00:00")), KEY,
             "il finit (05/01/2027 08:00:00) avant de commencer (05/01/2027 09:00:07)."),
        ]
        for what, text, key, said in cases:
            with self.subTest(what):
                shutil.rmtree(os.path.join(self.journals, ".keys"), True)
                self.put(text, key)
                done = self.recover()
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn(said, done.stderr)
                self.assertTrue(done.stderr.startswith(f"TALOXE: Le journal « {self.journal} » n'est "
                                                       "pas pris : "), done.stderr)
                self.assertEqual(self.sheets(), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--taloxe", required=True)
    parser.add_argument("--samplegen", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
