#!/usr/bin/env python3
"""The class workbook read back by a reader of another make (openpyxl): every
cell against what --summary, --stats, --answers and --results print for the
same class, under the C locale and a French one; the class list's absent
pupils and unknown names; a failed write that leaves nothing behind."""

import argparse
import csv
import datetime
import io
import os
import re
import resource
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import openpyxl

ARGS = None
ALL_RIGHT, SOME_WRONG, NOTHING = "FFC6EFCE", "FFFFC7CE", "FFE0E0E0"


def run(*arguments, locale="C.UTF-8", check=True):
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    done = subprocess.run([ARGS.talovue, *arguments], capture_output=True, env=env)
    if check and done.returncode != 0:
        raise AssertionError(f"{arguments}: {done.returncode} {done.stderr.decode()}")
    return done


def csv_blocks(text):
    """The CSV tables of a class command, split at their blank lines."""
    blocks, block = [], []
    for row in csv.reader(io.StringIO(text, newline="")):
        if not row:
            blocks.append(block)
            block = []
        else:
            block.append(row)
    blocks.append(block)
    return blocks


def sheet(pupil, questionnaire, answers, help_calls="0"):
    lines = [pupil, questionnaire, "23/12/2026 10:00:00", "23/12/2026 10:30:00", help_calls]
    return b"".join(l.encode("cp1252") + b"\r\n" for l in lines) + bytes(answers) + b"\r\n"


def sheet_moment(text):
    """The moment a sheet's "JJ/MM/AAAA HH:MM:SS" gives, None for any other text."""
    if not re.fullmatch(r"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d", text):
        return None
    try:
        moment = datetime.datetime.strptime(text, "%d/%m/%Y %H:%M:%S")
    except ValueError:
        return None
    # Spreadsheets count their days from 1900: an earlier moment stays a text.
    return moment if moment.year >= 1900 else None


def xstring(value):
    """A text cell as the file format means it: "_xHHHH_" is the character
    HHHH (openpyxl leaves inline strings as they are written)."""
    if not isinstance(value, str):
        return value
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def french_locale():
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    for n in names:
        if n.lower().replace("-", "") in ("fr_fr.utf8",):
            return n
    return None


class Workbook(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="talora-xlsx-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        subprocess.run([ARGS.samplegen, self.folder], check=True)
        self.qcm = os.path.join(self.folder, "GEO.QCM")
        # Sheets a teacher meets: a name a spreadsheet would take for a
        # formula, accents in another case, help calls that are not a number,
        # an answers line shorter than the questionnaire.
        self.put("FORMULE.REP", sheet("=SOMME(A1:A9)", "GEO.QCM", [2, 11, 1, 21, 2, 21, 2, 11, 1, 2], "2"))
        self.put("ZOE.REP", sheet("  zoé LAMBERT ", "geo.qcm", [1, 0, 1], "beaucoup"))

    def put(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)

    def export(self, *extra, locale="C.UTF-8"):
        out = os.path.join(self.folder, "..", os.path.basename(self.folder) + "-classe.xlsx")
        out = os.path.abspath(out)
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        run("--export", self.qcm, "--output", out, *extra, locale=locale)
        return openpyxl.load_workbook(out), out

    def check_against_commands(self, wb, locale):
        self.assertEqual(wb.sheetnames, ["Élèves", "Réponses", "Questions", "Classe"])
        summary = csv_blocks(run("--summary", self.qcm, "--format", "csv", locale=locale).stdout.decode())
        pupils = summary[0][1:]
        ws = wb["Élèves"]
        self.assertEqual(ws.freeze_panes, "A2")
        self.assertEqual(ws.auto_filter.ref, f"A1:K{len(pupils) + 1}")
        self.assertEqual([c.value for c in ws[1]], ["Fichier", "Élève", "Début", "Fin", "Appels à l'aide",
                                                     "Bonnes", "Mauvaises", "Oublis", "Note du barème",
                                                     "Note du rapport (sur 20)",
                                                     "Remarque"])
        self.assertEqual(ws.max_row, len(pupils) + 1)
        for r, row in enumerate(pupils, start=2):
            cells = [c for c in ws[r]]
            file, name = row[0], row[1]
            self.assertEqual(cells[0].value, file)
            # The CSV guards a formula with an apostrophe; the workbook keeps
            # the text as it is, as a text.
            self.assertEqual(xstring(cells[1].value), name[1:] if name.startswith("'") else name)
            self.assertEqual(cells[1].data_type, "s")
            # The start and end: date-time cells when the sheet gives a
            # moment, the text as it stands otherwise.
            for i in (2, 3):
                moment = sheet_moment(row[i])
                if moment is None:
                    self.assertEqual(cells[i].value or "", row[i], (file, i))
                    self.assertIn(cells[i].data_type, ("s", "n") if row[i] == "" else ("s",))
                else:
                    self.assertEqual(cells[i].value, moment, (file, i))
                    self.assertEqual(cells[i].number_format, "dd/mm/yyyy hh:mm:ss")
            if row[4].strip().isdigit():
                self.assertEqual(cells[4].value, int(row[4]))
            else:
                self.assertEqual(cells[4].value, row[4])
            for i in (5, 6, 7):
                self.assertEqual(cells[i].value, int(row[i]), (file, i))
            for i in (8, 9):
                self.assertIsInstance(cells[i].value, (int, float))
                self.assertAlmostEqual(cells[i].value, float(row[i]), places=9)
                self.assertEqual(cells[i].number_format, "0.00")
            # The sheets to check by hand, as the summary flags them.
            self.assertEqual(cells[10].value or "", row[10] if len(row) > 10 else "")
            results = run("--results", self.qcm, file, locale=locale).stdout.decode().splitlines()
            values = dict(l.split("\t", 1) for l in results)
            self.assertEqual(int(values["B"]), cells[5].value)
            self.assertEqual(int(values["M"]), cells[6].value)
            self.assertEqual(int(values["O"]), cells[7].value)
            self.assertAlmostEqual(float(values["L_Note"]), cells[8].value, places=9)

        answers = csv_blocks(run("--answers", self.qcm, "--format", "csv", locale=locale).stdout.decode())[0]
        ws = wb["Réponses"]
        self.assertEqual([c.value for c in ws[1]][:2], ["Fichier", "Élève"])
        self.assertEqual(len(answers[0]), 12)
        for r, row in enumerate(answers[1:-1], start=2):
            values = [c.value for c in ws[r]]
            self.assertEqual(values[0], row[0])
            for q, ticked in enumerate(row[2:], start=2):
                self.assertEqual(values[q] or "", ticked, (row[0], q))
        shares = [c.value for c in ws[len(answers)]]
        self.assertEqual(shares[0], "Entièrement juste")
        for q, share in enumerate(answers[-1][2:], start=2):
            self.assertAlmostEqual(shares[q], float(share), places=3)

        stats_blocks = csv_blocks(run("--stats", self.qcm, "--format", "csv", locale=locale).stdout.decode())
        stats = stats_blocks[0]
        ws = wb["Questions"]
        titles = [c.value for c in ws[1]]
        self.assertEqual(titles[3], "Écart haut-bas (27 %)")
        self.assertEqual(titles[21:], ["Facilité", "Écart type", "Poids voulu", "Poids effectif",
                                       "Indice de discrimination", "Efficacité discriminante", "Attention"])
        warned = 0
        for r, row in enumerate(stats[1:], start=2):
            v = [c.value for c in ws[r]]
            self.assertEqual(v[0], int(row[0]))
            self.assertAlmostEqual(v[2], float(row[1]), places=3)
            self.assertAlmostEqual(v[3], float(row[2]), places=3)
            self.assertEqual(v[4], row[3])
            for k in range(8):
                if v[5 + 2 * k] is None:
                    # A slot the question does not use stays empty.
                    self.assertEqual((row[4 + 2 * k], float(row[5 + 2 * k])), ("non", 0.0))
                    self.assertIsNone(v[6 + 2 * k])
                    continue
                self.assertEqual(v[5 + 2 * k], row[4 + 2 * k])
                self.assertAlmostEqual(v[6 + 2 * k], float(row[5 + 2 * k]), places=3)
            # The item figures, percentages to the hundredth as the CSV
            # gives them; an effective weight left out for a negative
            # covariance says so.
            for i, shown in enumerate(row[20:26]):
                cell = ws.cell(row=r, column=22 + i)
                if shown == "":
                    self.assertIn(cell.value, (None, "covariance négative") if i == 3 else (None,))
                else:
                    self.assertEqual(cell.number_format, "0.00%")
                    self.assertAlmostEqual(cell.value * 100, float(shown), places=9)
            if row[24].startswith("-"):
                warned += 1
                self.assertIn("vérifier la clé", v[27])
            else:
                self.assertNotIn("vérifier la clé", v[27] or "")

        ws = wb["Classe"]
        rows = [[c.value for c in r] for r in ws.iter_rows()]
        # The class's marks come first; the test's figures share some names.
        figures = {}
        for r in rows:
            if r and r[0]:
                figures.setdefault(r[0], r[1:3])
        test = rows[[r[0] for r in rows].index("Test"):]
        self.assertEqual(test[0][:2], ["Test", "Valeur"])
        names = ["Moyenne", "Médiane", "Écart type", "Asymétrie", "Aplatissement",
                 "Cohérence interne", "Rapport d'erreur", "Erreur type"]
        self.assertEqual(stats_blocks[1][0], ["mesure", "valeur"])
        for name, got, (_, want) in zip(names, test[1:9], stats_blocks[1][1:]):
            self.assertEqual(got[0], name)
            if want == "":
                self.assertIsNone(got[1], name)
            elif name in ("Cohérence interne", "Rapport d'erreur"):
                self.assertAlmostEqual(got[1] * 100, float(want), places=9)
            else:
                self.assertAlmostEqual(got[1], float(want), places=9)
        for row in summary[2][1:]:
            label = row[0][0].upper() + row[0][1:]
            self.assertIn(label, figures)
            for got, want in zip(figures[label], row[1:]):
                self.assertAlmostEqual(got, float(want), places=9)
        left = summary[1][1:]
        for file, reason in left:
            self.assertIn([file, reason], [r[:2] for r in rows])
        return warned

    def test_every_cell_agrees_with_the_class_commands(self):
        # A NUL byte inside a name: the CSV writes it \x00, so must the
        # workbook (the cell's text would stop there otherwise); a name that
        # looks like the format's own escape of a control character stays.
        self.put("NUL.REP", sheet("Ana\x00Lou _x0041_ _x0042\x1c", "GEO.QCM", [2, 11, 1], "1"))
        # Starts and ends that are not moments stay texts: a day that does not
        # exist, another form, nothing.
        self.put("DATES.REP", b"Dates Autres\r\nGEO.QCM\r\n31/02/2026 10:00:00\r\nmardi 10h\r\n0\r\n"
                 b"\x02\r\n")
        self.put("VIDE.REP", b"Sans Date\r\nGEO.QCM\r\n\r\n31/12/1899 23:59:59\r\n0\r\n\x02\r\n")
        wb, _ = self.export()
        self.check_against_commands(wb, "C.UTF-8")

    def test_a_french_desktop_gives_the_same_numbers(self):
        fr = french_locale()
        if fr is None:
            self.skipTest("no French locale on this machine")
        wb, _ = self.export(locale=fr)
        # The class of setUp has a question whose key is to check.
        self.assertGreater(self.check_against_commands(wb, fr), 0)

    def test_unused_proposal_slots_stay_empty(self):
        # Question 1 of a two-question questionnaire uses slots 1 and 2, the
        # second 1 to 3; slot 4 of question 2 has no text but is ticked by a
        # pupil: it is shown.
        ws = self.export_of_two_questions()
        rows = [[c.value for c in r] for r in ws.iter_rows(min_row=2, max_row=3)]
        self.assertEqual(rows[0][5:9], ["non", 0, "oui", 1])
        self.assertEqual(rows[0][9:21], [None] * 12)
        self.assertEqual(rows[1][5:13], ["oui", 1, "non", 0, "non", 0, "non", 1])
        self.assertEqual(rows[1][13:21], [None] * 8)

    def export_of_two_questions(self):
        folder = tempfile.mkdtemp(prefix="talora-xlsx-deux-")
        self.addCleanup(shutil.rmtree, folder, True)

        def question(text, proposals):
            # 1380 bytes: the text at 0, then 8 proposals of 110 bytes at 474
            # (109 for the text, then whether it is correct).
            r = bytearray(1380)
            r[0] = len(text)
            r[1:1 + len(text)] = text.encode("cp1252")
            for k, (p, correct) in enumerate(proposals):
                at = 474 + k * 110
                r[at] = len(p)
                r[at + 1:at + 1 + len(p)] = p.encode("cp1252")
                r[at + 109] = 1 if correct else 0
            return bytes(r)

        data = question("Capitale ?", [("Lyon", False), ("Paris", True)]) + \
            question("Fleuves ?", [("la Loire", True), ("le Mont Blanc", False), ("le Rhin", False)])
        with open(os.path.join(folder, "DEUX.QCM"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "A.REP"), "wb") as f:
            f.write(sheet("Ana", "DEUX.QCM", [2, 1 | 8]))
        out = os.path.join(folder, "deux.xlsx")
        run("--export", os.path.join(folder, "DEUX.QCM"), "--output", out)
        return openpyxl.load_workbook(out)["Questions"]

    def test_a_pupil_with_two_sheets_is_flagged(self):
        # The same pupil again, in another letter case and with blanks.
        self.put("ALICE2.REP", sheet("  ALICE  durand", "GEO.QCM", [2, 11, 1, 21, 2, 21, 2, 11, 1, 2]))
        wb, _ = self.export()
        ws = wb["Élèves"]
        remarks = {r[0].value: r[10].value for r in ws.iter_rows(min_row=2)}
        self.assertEqual(remarks["ALICE.REP"], "2 feuilles pour ce nom")
        self.assertEqual(remarks["ALICE2.REP"], "2 feuilles pour ce nom")
        self.assertIsNone(remarks["BRUNO.REP"])
        self.check_against_commands(wb, "C.UTF-8")

    def test_cells_coloured_by_verdict(self):
        wb, _ = self.export()
        ws = wb["Réponses"]
        rows = {r[0].value: r for r in ws.iter_rows(min_row=2) if r[0].value}
        # ZOE: question 1 ticks 1 (wrong, the answer is 2), question 2 has no
        # tick, question 3 ticks 1 (right), question 4 and on have no byte.
        zoe = rows["ZOE.REP"]
        self.assertEqual(wb["Élèves"]["K" + str([c.value for c in wb["Élèves"]["A"]].index("ZOE.REP") + 1)].value,
                         "réponses incomplètes à partir de la question 4")
        self.assertEqual([c.fill.fgColor.rgb for c in zoe[2:6]], [SOME_WRONG, NOTHING, ALL_RIGHT, NOTHING])
        self.assertEqual([c.value for c in zoe[2:5]], ["1", None, "1"])
        alice = rows["ALICE.REP"]
        self.assertTrue(all(c.fill.fgColor.rgb == ALL_RIGHT for c in alice[2:12]))

    def test_class_list_absent_and_unknown_names(self):
        # Windows-1252, with accents in another case, blanks around, a blank
        # line and a pupil written twice.
        listing = "ALICE DURAND\r\n  bruno petit\r\nCHLOÉ MARTIN\r\n\r\nDavid Leroy\r\nFelix Bernard\r\n" \
                  "Gaëlle Roux\r\nHugo Lefèvre\r\nInès Moreau\r\nZoé Lambert\r\nLéa Absente\r\nALICE durand\r\n"
        self.put("Classe.txt", listing.encode("cp1252"))
        wb, _ = self.export()
        rows = [[c.value for c in r] for r in wb["Classe"].iter_rows()]
        firsts = [r[0] for r in rows]
        start = firsts.index("Absent")
        self.assertEqual(firsts[start + 1], "Léa Absente")
        self.assertEqual(firsts[start + 2], None)
        unknown = firsts.index("Nom inconnu de la liste")
        self.assertEqual(rows[unknown + 1][:2], ["=SOMME(A1:A9)", "FORMULE.REP"])
        self.assertTrue(len(rows) == unknown + 2 or rows[unknown + 2][0] is None)
        # The headless summary says the same.
        summary = csv_blocks(run("--summary", self.qcm, "--format", "csv").stdout.decode())
        self.assertEqual(summary[3], [["absent"], ["Léa Absente"]])
        self.assertEqual(summary[4], [["nom inconnu de la liste", "fichier"], ["'=SOMME(A1:A9)", "FORMULE.REP"]])
        answers = csv_blocks(run("--answers", self.qcm, "--format", "csv").stdout.decode())
        self.assertEqual(answers[1], [["absent"], ["Léa Absente"]])

    def test_options_that_go_with_no_command_are_refused(self):
        for extra in (["--stats", self.qcm, "--class-list", "L.TXT"],
                      ["--summary", self.qcm, "--output", "x.xlsx"],
                      ["--export", self.qcm]):
            done = run(*extra, check=False)
            self.assertEqual(done.returncode, 2, extra)
            self.assertIn("--", done.stderr.decode())

    def test_a_named_list_that_cannot_be_read_fails(self):
        done = run("--export", self.qcm, "--output", os.path.join(self.folder, "x.xlsx"),
                   "--class-list", os.path.join(self.folder, "MANQUE.TXT"), check=False)
        self.assertEqual(done.returncode, 1)
        self.assertIn("MANQUE.TXT", done.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(self.folder, "x.xlsx")))

    def test_a_failed_write_leaves_nothing_and_keeps_the_old_file(self):
        target = os.path.join(self.folder, "sortie")
        os.mkdir(target)
        old = os.path.join(target, "classe.xlsx")
        with open(old, "wb") as f:
            f.write(b"ancien")
        os.chmod(target, 0o500)
        self.addCleanup(os.chmod, target, 0o700)
        done = run("--export", self.qcm, "--output", old, check=False)
        if os.geteuid() == 0:
            # root writes anyway; the write must then be whole.
            self.assertEqual(done.returncode, 0)
            openpyxl.load_workbook(old)
        else:
            self.assertEqual(done.returncode, 1)
            self.assertIn("n'a pas pu être enregistré", done.stderr.decode())
            with open(old, "rb") as f:
                self.assertEqual(f.read(), b"ancien")
        self.assertEqual(sorted(os.listdir(target)), ["classe.xlsx"])
        missing = run("--export", self.qcm, "--output", os.path.join(self.folder, "nul", "x.xlsx"), check=False)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("le dossier n'existe pas", missing.stderr.decode())

    def test_a_size_limit_or_a_kill_leaves_the_old_file_alone(self):
        target = os.path.join(self.folder, "sortie")
        os.mkdir(target)
        old = os.path.join(target, "classe.xlsx")
        with open(old, "wb") as f:
            f.write(b"ancien")

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        env = dict(os.environ, LC_ALL="C.UTF-8")
        done = subprocess.run([ARGS.talovue, "--export", self.qcm, "--output", old],
                              capture_output=True, env=env, preexec_fn=small_files)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("n'a pas pu être enregistré", done.stderr.decode())
        self.assertEqual(sorted(os.listdir(target)), ["classe.xlsx"])
        with open(old, "rb") as f:
            self.assertEqual(f.read(), b"ancien")

        # A big class, killed at once and at moments along the write: the
        # folder holds the old file or a whole new one, and at most the
        # hidden spool folder of the killed export (the library's spool
        # files live an instant under a name), which the next export
        # removes.
        for i in range(1500):
            self.put(f"P{i:04}.REP", sheet(f"Élève {i}", "GEO.QCM", [2, 11, 1, 21, 2, 21, 2, 11, 1, 2]))
        for delay in (0.0, 0.05, 0.1, 0.2, 0.3):
            child = subprocess.Popen([ARGS.talovue, "--export", self.qcm, "--output", old],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            time.sleep(delay)
            child.send_signal(signal.SIGKILL)
            child.wait()
            left = [n for n in os.listdir(target) if not n.startswith(".talovue-spool-")]
            self.assertEqual(sorted(left), ["classe.xlsx"], delay)
            with open(old, "rb") as f:
                if f.read(6) != b"ancien":
                    openpyxl.load_workbook(old)
        done = subprocess.run([ARGS.talovue, "--export", self.qcm, "--output", old],
                              capture_output=True, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(target)), ["classe.xlsx"])

    def test_a_killed_exports_spool_is_removed_by_the_next_one(self):
        target = os.path.join(self.folder, "sortie")
        os.mkdir(target)
        gone = subprocess.Popen(["true"])
        gone.wait()
        stale = os.path.join(target, f".talovue-spool-{gone.pid}-abcdef")
        alive = os.path.join(target, f".talovue-spool-{os.getpid()}-abcdef")
        mine = os.path.join(target, ".talovue-spool-notes")  # not an export's
        for folder in (stale, alive, mine):
            os.mkdir(folder)
            with open(os.path.join(folder, "tmp.abcdef"), "wb") as f:
                f.write(b"x")
        done = subprocess.run([ARGS.talovue, "--export", self.qcm, "--output",
                               os.path.join(target, "classe.xlsx")], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(target)), sorted(
            ["classe.xlsx", os.path.basename(alive), os.path.basename(mine)]))

    def big_class(self, count=800):
        for i in range(count):
            self.put(f"P{i:04}.REP", sheet(f"Élève {i}", "GEO.QCM", [2, 11, 1, 21, 2, 21, 2, 11, 1, 2]))

    def on_small_disk(self, size, env=None):
        """Mounts a tmpfs of that size on a fresh folder in a mount namespace
        of its own, with a previous workbook in it, and exports the class
        there (or, with TMPDIR=DISK in env, beside the class with the
        temporary folder on that disk). Gives the run, the old file's bytes
        and what the disk held after."""
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a private tmpfs needs root and unshare")
        disk = os.path.join(self.folder, "disque")
        os.mkdir(disk)
        after = os.path.join(self.folder, "apres")
        os.mkdir(after)
        target = os.path.join(disk, "classe.xlsx")
        if env and env.get("TMPDIR") == "DISK":
            target = os.path.join(self.folder, "classe.xlsx")
        script = ('mount -t tmpfs -o size="$1" tmpfs "$2" || exit 99\n'
                  '[ "$TMPDIR" = DISK ] && export TMPDIR="$2" && head -c 100000000 /dev/zero > "$2/plein" 2>/dev/null\n'
                  'printf ancien > "$3"\n'
                  '"$4" --export "$5" --output "$3"; rc=$?\n'
                  'cp "$3" "$6/classe.xlsx"; rm -f "$2/plein"; ls -A "$2" > "$6/liste"; exit $rc\n')
        done = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", size, disk, target,
                               ARGS.talovue, self.qcm, after],
                              capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8", **(env or {})))
        if done.returncode == 99:
            self.skipTest("no tmpfs can be mounted here")
        with open(os.path.join(after, "liste")) as f:
            listed = f.read().split()
        return done, os.path.join(after, "classe.xlsx"), listed

    def test_a_full_disk_keeps_the_previous_workbook(self):
        self.big_class()
        # Full at once, full while the sheets are spooled, full while the
        # workbook is put together.
        for size in ("8k", "64k", "1m"):
            done, kept, listed = self.on_small_disk(size)
            err = done.stderr.decode()
            self.assertEqual(done.returncode, 1, (size, err))
            self.assertIn("n'a pas pu être enregistré : le disque est plein.", err, size)
            # The library's own lines stay out of the user's sight.
            self.assertNotIn("[ERROR]", err, size)
            self.assertEqual(err.count("\n"), 1, (size, err))
            with open(kept, "rb") as f:
                self.assertEqual(f.read(), b"ancien", size)
            self.assertEqual(listed, ["classe.xlsx"], size)
            shutil.rmtree(os.path.join(self.folder, "disque"))
            shutil.rmtree(os.path.join(self.folder, "apres"))

    def test_a_full_temporary_folder_does_not_cut_the_sheets(self):
        self.big_class()
        summary = csv_blocks(run("--summary", self.qcm, "--format", "csv").stdout.decode())[0]
        done, written, _ = self.on_small_disk("16k", env={"TMPDIR": "DISK"})
        self.assertEqual(done.returncode, 0, done.stderr)
        wb = openpyxl.load_workbook(written)
        self.assertEqual(wb["Élèves"].max_row, len(summary))
        self.assertEqual([wb["Élèves"].cell(r, 1).value for r in range(2, len(summary) + 1)],
                         [row[0] for row in summary[1:]])

    def test_a_size_limit_that_only_the_spool_meets_is_a_failure(self):
        # The workbook itself fits under the limit; its sheets, spooled
        # before they are packed, do not.
        self.big_class()
        old = os.path.join(self.folder, "classe.xlsx")
        with open(old, "wb") as f:
            f.write(b"ancien")

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (96 * 1024, 96 * 1024))

        done = subprocess.run([ARGS.talovue, "--export", self.qcm, "--output", old], capture_output=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8"), preexec_fn=limited)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("le fichier dépasse la taille permise", done.stderr.decode())
        with open(old, "rb") as f:
            self.assertEqual(f.read(), b"ancien")

    def test_memory_running_out_is_said_and_nothing_is_half_written(self):
        linked = subprocess.run(["ldd", ARGS.talovue], capture_output=True, text=True).stdout
        if "libasan" in linked or "libtsan" in linked:
            self.skipTest("a sanitizer's shadow memory does not fit an address-space limit")
        self.big_class()
        whole = run("--summary", self.qcm).stdout
        old = os.path.join(self.folder, "classe.xlsx")
        # From too little to start the program to enough for the class: each
        # run does its whole work, or says why not in French; never a crash,
        # never part of a table or a workbook.
        for megabytes in range(60, 130, 3):
            def limited(limit=megabytes << 20):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

            for command in (["--summary", self.qcm], ["--export", self.qcm, "--output", old]):
                with open(old, "wb") as f:
                    f.write(b"ancien")
                done = subprocess.run([ARGS.talovue, *command], capture_output=True, preexec_fn=limited,
                                      env=dict(os.environ, LC_ALL="C.UTF-8"))
                err = done.stderr.decode(errors="replace")
                trace = (megabytes, command[0], done.returncode, err)
                if done.returncode == 127 and "error while loading shared libraries" in err:
                    continue  # the program itself could not be loaded
                self.assertNotIn("terminate", err, trace)
                self.assertIn(done.returncode, (0, 1), trace)
                with open(old, "rb") as f:
                    kept = f.read()
                if done.returncode == 0:
                    self.assertEqual(err, "", trace)
                    if command[0] == "--summary":
                        self.assertEqual(done.stdout, whole, trace)
                    else:
                        self.assertGreater(openpyxl.load_workbook(old)["Élèves"].max_row, 800, trace)
                    continue
                self.assertEqual(done.stdout, b"", trace)
                self.assertEqual(kept, b"ancien", trace)
                self.assertEqual(err.count("\n"), 1, trace)
                self.assertTrue("trop grande pour la mémoire disponible" in err or "mémoire insuffisante" in err,
                                trace)

    def test_libreoffice_opens_the_four_sheets(self):
        soffice = shutil.which("soffice")
        if soffice is None:
            self.skipTest("LibreOffice is not installed (too heavy for the suite's machine)")
        _, out = self.export()
        home = tempfile.mkdtemp(prefix="talora-lo-")
        self.addCleanup(shutil.rmtree, home, True)
        # Every sheet as CSV in UTF-8 (filter options: comma, quote, UTF-8,
        # first line 1, ..., all sheets).
        subprocess.run([soffice, "--headless", "--convert-to",
                        'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1',
                        "--outdir", home, out], env=dict(os.environ, HOME=home),
                       capture_output=True, timeout=180, check=True)
        stem = os.path.splitext(os.path.basename(out))[0]
        for name in ("Élèves", "Réponses", "Questions", "Classe"):
            path = os.path.join(home, f"{stem}-{name}.csv")
            self.assertTrue(os.path.exists(path), name)
        with open(os.path.join(home, f"{stem}-Élèves.csv"), encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0][:2], ["Fichier", "Élève"])
        self.assertIn("=SOMME(A1:A9)", [r[1] for r in rows])

    def test_full_disk(self):
        if not ARGS.full_disk:
            self.skipTest("no small file system given")
        out = os.path.join(ARGS.full_disk, "classe.xlsx")
        filler = os.path.join(ARGS.full_disk, "plein")
        with open(filler, "wb") as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError:
                pass
        self.addCleanup(os.remove, filler)
        done = run("--export", self.qcm, "--output", out, check=False)
        self.assertEqual(done.returncode, 1)
        self.assertIn("le disque est plein", done.stderr.decode())
        self.assertEqual(os.listdir(ARGS.full_disk), ["plein"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--talovue", required=True)
    parser.add_argument("--samplegen", required=True)
    parser.add_argument("--full-disk", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
