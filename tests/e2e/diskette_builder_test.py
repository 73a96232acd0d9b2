#!/usr/bin/env python3
"""The diskette-set builder on file lists of its own: tiny, empty and
accented files, blanks and subfolders in targets, many diskettes, and the
lists it must refuse. Every set it writes is installed by a copy of the real
installer, headless, into a temporary drive."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)
    return path


def text_like(size, seed):
    words = [b"TALORA ", b"QCM ", b"r\xc3\xa9ponse ", b"\r\n", bytes([seed % 256])]
    out = b""
    i = seed
    while len(out) < size:
        out += words[i % len(words)]
        i = i * 7 + 3
    return out[:size]


class DisketteBuilder(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="talora-builder-")
        self.root = self.temp.name
        self.files = os.path.join(self.root, "files")
        self.program = write(os.path.join(self.root, "prog/TALOVUE"),
                             b"#!/bin/sh\necho vue\n" + b"#" * 100 + b"\n")
        # The sets are packed around a stand-in for the installer, whatever
        # the size of the build's; the real one installs them.
        self.installer = write(os.path.join(self.root, "prog/TALOSET"), b"\x7fELF" + b"\0" * 400)

    def tearDown(self):
        self.temp.cleanup()

    def build(self, listing, *extra):
        data = listing if isinstance(listing, bytes) else listing.encode("utf-8")
        lst = write(os.path.join(self.root, "files.list"), data)
        out = os.path.join(self.root, "out")
        return subprocess.run(
            [sys.executable, ARGS.make_diskettes, "--talovue", self.program, "--taloset",
             self.installer, "--samples", self.files, "--output", out, "--files", lst,
             "--no-strip", *extra], capture_output=True, text=True), out

    def install(self, out, disks):
        """Runs a copy of the installer on the set, the source folder taking
        each diskette's files as it is asked for it."""
        drive = os.path.join(self.root, "c")
        source = os.path.join(self.root, "a")
        run = os.path.join(self.root, "run")
        for folder in (drive, source, run):
            os.makedirs(folder)
        disk1 = os.path.join(out, "DISK1")
        shutil.copy2(ARGS.taloset, os.path.join(run, "TALOSET"))
        shutil.copy2(os.path.join(disk1, "TALOSET.INF"), run)
        for name in os.listdir(disk1):
            shutil.copy2(os.path.join(disk1, name), source)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("TALORA_", "XDG_"))}
        env.update({"TALORA_DRIVES": f"C={drive}", "TALORA_PROGMAN": "off",
                    "HOME": os.path.join(self.root, "home")})
        process = subprocess.Popen(
            [os.path.join(run, "TALOSET"), source + "/", "--drive", "C", "--install", "full"],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True)
        prompts = 0
        for line in process.stderr:
            line = line.rstrip("\n")
            if line == "Information: Insérez la disquette suivante":
                prompts += 1
                # "Changing the diskette": the next one's files in the source.
                nxt = os.path.join(out, f"DISK{prompts + 1}")
                for name in os.listdir(nxt):
                    shutil.copy2(os.path.join(nxt, name), source)
                process.stdin.write("\n")
                process.stdin.flush()
            elif line.startswith("La disquette "):
                pass  # the prompt's detail: which diskette, looked for where
            else:
                self.assertEqual(line, "Information: Installation terminée")
        process.stdin.close()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=120), 0)
        self.assertEqual(prompts, disks - 1)
        return drive

    def test_awkward_files_arrive_byte_for_byte(self):
        contents = {
            "TINY.TXT": b"12345",  # 1 to 15 bytes: plain
            "EMPTY.DAT": b"",
            "EDGE.BIN": b"0123456789abcdef",  # 16 bytes: compressed
            "ÉLÈVE.REP": text_like(300, 1),
            "BIG.QCM": text_like(200000, 2),
        }
        for name, data in contents.items():
            write(os.path.join(self.files, name), data)
        listing = ("file {samples}/TINY.TXT \\TALORA\\TINY.TXT\n"
                   "file {samples}/EMPTY.DAT \\TALORA\\EMPTY.DAT\n"
                   "file {samples}/EDGE.BIN \\TALORA\\EDGE.BIN\n"
                   "folder \\TALORA\\CLASSE 2\n"
                   "file {samples}/*.REP \\TALORA\\CLASSE 2\\\n"
                   "# a comment, then a blank line\n\n"
                   "file {samples}/BIG.QCM \\TALORA\\CLASSE 2\\Géo grande.QCM\n"
                   "file {talovue} \\TALORA\\TALOVUE\n"
                   "group TALORA\nitem TALOVUE\n")
        result, out = self.build(listing)
        self.assertEqual(result.returncode, 0, result.stderr)
        disk1 = os.path.join(out, "DISK1")
        self.assertEqual(read(os.path.join(disk1, "TINY.TXT")), b"12345")
        self.assertEqual(read(os.path.join(disk1, "EDGE.BI_"))[:4], b"SZDD")
        script = read(os.path.join(disk1, "TALOSET.INF"))
        self.assertIn(b"@\\TINY.TXT \\TALORA\\TINY.TXT\r\n", script)
        self.assertIn(b"@\\EMPTY.DAT \\TALORA\\EMPTY.DAT\r\n", script)
        self.assertIn(b"[REPERTOIRE]\r\n\\TALORA\\CLASSE 2\r\n", script)
        self.assertIn(b"\\TALORA\\CLASSE 2\\G\xe9o grande.QCM\r\n", script)  # Windows-1252
        self.assertIn("@\\EMPTY.DAT".encode(), script)
        self.assertIn("\\ELEVE.RE_ \\TALORA\\CLASSE 2\\ÉLÈVE.REP\r\n".encode("cp1252"), script)
        self.assertIn(b"\\GEO_GRANDE.QC_ ", script)
        self.assertFalse(b"\n" in script.replace(b"\r\n", b""))
        self.assertTrue(script.endswith(b"[ITEM]\r\nTALOVUE\r\n\x1a"))

        drive = self.install(out, 1)
        expected = {
            "TALORA/TINY.TXT": contents["TINY.TXT"],
            "TALORA/EMPTY.DAT": b"",
            "TALORA/EDGE.BIN": contents["EDGE.BIN"],
            "TALORA/CLASSE 2/ÉLÈVE.REP": contents["ÉLÈVE.REP"],
            "TALORA/CLASSE 2/Géo grande.QCM": contents["BIG.QCM"],
            "TALORA/TALOVUE": read(self.program),
        }
        for path, data in expected.items():
            self.assertEqual(read(os.path.join(drive, path)), data, path)
        self.assertTrue(os.access(os.path.join(drive, "TALORA/TALOVUE"), os.X_OK))

    def test_many_diskettes_in_the_list_order(self):
        # Random bytes barely compress: on diskettes of 64 KiB, seven files
        # of 48 000 bytes take one diskette each (the first one's beside the
        # installer).
        names = [f"PART{i}.BIN" for i in range(7)]
        for name in names:
            write(os.path.join(self.files, name), os.urandom(48000))
        listing = "".join(f"file {{samples}}/{n} \\TALORA\\{n}\n" for n in names)
        capacity = 65536
        result, out = self.build(listing, "--capacity", str(capacity))
        self.assertEqual(result.returncode, 0, result.stderr)
        disks = sorted(d for d in os.listdir(out) if d.startswith("DISK"))
        self.assertEqual(disks, [f"DISK{n}" for n in range(1, 8)])
        self.assertIn("PART0.BI_", os.listdir(os.path.join(out, "DISK1")))
        for n in range(2, 8):
            self.assertEqual(sorted(os.listdir(os.path.join(out, f"DISK{n}"))),
                             sorted([f"DISK.{n}", f"PART{n - 1}.BI_"]))
        for disk in disks:
            used = sum((os.path.getsize(os.path.join(out, disk, f)) + 511) // 512 * 512
                       for f in os.listdir(os.path.join(out, disk)))
            self.assertLessEqual(used, capacity, disk)
        script = read(os.path.join(out, "DISK1/TALOSET.INF")).decode("cp1252")
        positions = [script.index(f"[DISK {n}]\r\n") for n in range(2, 8)]
        self.assertEqual(positions, sorted(positions))
        percents = [int(script.split("\r\n")[i + 1]) for i, line in
                    enumerate(script.split("\r\n")) if line == "[PROGRES]"]
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(percents[-1], 100)
        drive = self.install(out, 7)
        for name in names:
            self.assertEqual(read(os.path.join(drive, "TALORA", name)),
                             read(os.path.join(self.files, name)), name)

    def test_refused_lists(self):
        write(os.path.join(self.files, "GEO.QCM"), text_like(100, 3))
        write(os.path.join(self.files, "GEO.QCX"), text_like(100, 4))
        write(os.path.join(self.files, "HUGE.BIN"), os.urandom(3 * 1024 * 1024))
        cases = [
            ("two files under one diskette name",
             "file {samples}/GEO.QCM \\TALORA\\GEO.QCM\nfile {samples}/GEO.QCX \\TALORA\\GEO.QCX\n",
             "GEO.QC_"),
            ("a file larger than a diskette", "file {samples}/HUGE.BIN \\TALORA\\HUGE.BIN\n",
             "ne tient pas"),
            ("a missing source", "file {samples}/NONE.QCM \\TALORA\\NONE.QCM\n", "NONE.QCM"),
            ("a target without its root", "file {samples}/GEO.QCM TALORA\\GEO.QCM\n", "« \\ »"),
            ("a target outside Windows-1252", "file {samples}/GEO.QCM \\TALORA\\€\u0100.QCM\n",
             "Windows-1252"),
            ("an unknown line", "copy {samples}/GEO.QCM \\TALORA\\GEO.QCM\n", "inconnu"),
            ("items without a group", "file {samples}/GEO.QCM \\TALORA\\GEO.QCM\nitem GEO\n",
             "groupe"),
            ("a name the installer's own files have",
             "plain {samples}/GEO.QCM \\TALORA\\TALOSET.INF\n", "TALOSET.INF"),
            ("a label file's name", "plain {samples}/GEO.QCM \\TALORA\\DISK.2\n", "DISK.2"),
            ("a list that is not UTF-8", b"file {samples}/GEO.QCM \\TALORA\\G\xe9O.QCM\n",
             "UTF-8"),
        ]
        for label, listing, message in cases:
            with self.subTest(label):
                result, out = self.build(listing)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "DISK1")))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--make-diskettes", required=True)
    parser.add_argument("--taloset", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
