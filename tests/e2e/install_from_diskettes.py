#!/usr/bin/env python3
"""The product installed from its diskettes, end to end, with the real
programs: the diskette-set builder, a copy of the built installer (it deletes
itself), the installed TALOVUE. Everything happens in a temporary folder:
drives, home, menus."""

import argparse
import hashlib
import os
import queue
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
FAILED = "Erreur: Erreur à l'installation"
# The applications menus of Debian's GNOME, KDE Plasma, LXDE, Xfce and MATE
# packages.
DESKTOP_MENUS = ["/etc/xdg/menus/gnome-applications.menu", "/etc/xdg/menus/kf5-applications.menu",
                 "/etc/xdg/menus/lxde-applications.menu", "/etc/xdg/menus/xfce-applications.menu",
                 "/etc/xdg/menus/mate-applications.menu"]
PROMPT = "Information: Insérez la disquette suivante"
DONE = "Information: Installation terminée"
UNCHECKED = ("Remarque : Ce jeu de disquettes n'a pas de liste TALOSET.SUM : ses fichiers ne "
             "peuvent pas être vérifiés avant d'être installés (--unchecked fait taire cette "
             "remarque).")
REPAIRED = "Information: Une installation précédente a été interrompue : elle est réparée."


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def on_diskette(size):
    return (size + 511) // 512 * 512


def desktop_entry(path):
    """The keys of a desktop entry's main group."""
    values = {}
    for line in read(path).decode("utf-8").splitlines():
        if "=" in line and not line.startswith("["):
            key, _, value = line.partition("=")
            values[key] = value
    return values


def exec_arguments(exec_value):
    """The arguments of an Exec value as a launcher makes them: the escapes
    of a string value ("\\\\" for "\\"), the quoting rules, then "%%"."""
    unescaped = exec_value.replace("\\\\", "\\")
    arguments, current, quoted, started, i = [], "", False, False, 0
    while i < len(unescaped):
        c = unescaped[i]
        if quoted and c == "\\" and i + 1 < len(unescaped):
            i += 1
            current += unescaped[i]
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            current += c
            started = True
        i += 1
    assert not quoted, exec_value
    if started:
        arguments.append(current)
    return [a.replace("%%", "%") for a in arguments]


def exec_program(exec_value):
    """The program an Exec value starts through env, and the variables it sets."""
    arguments = exec_arguments(exec_value)
    assert arguments[0] == "env", exec_value
    variables = dict(a.split("=", 1) for a in arguments[1:-1])
    return arguments[-1], variables


class Machine:
    """A temporary machine: drives C and E fixed, D removable; its own home
    and menus."""

    def __init__(self, root):
        self.root = root
        self.c = os.path.join(root, "c")
        self.d = os.path.join(root, "d")
        self.e = os.path.join(root, "e")
        self.home = os.path.join(root, "home")
        self.data = os.path.join(root, "xdg-data")
        self.config = os.path.join(root, "xdg-config")
        for folder in (self.c, self.d, self.e, self.home):
            os.makedirs(folder)
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("TALORA_", "XDG_"))}
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": runtime,
            "TALORA_DRIVES": f"C={self.c};D={self.d}:removable;E={self.e}",
            "QT_QPA_PLATFORM": "offscreen",
            "LC_ALL": "C.UTF-8",
        })

    def installer_copy(self, disk1, name):
        """The installer and its script, copied out of the first diskette."""
        folder = os.path.join(self.root, name)
        os.makedirs(folder)
        for file in ("TALOSET", "TALOSET.INF"):
            shutil.copy2(os.path.join(disk1, file), folder)
        return os.path.join(folder, "TALOSET")


# Sets already built, by their options: compressing the programs takes most
# of a build's time (minutes for sanitizer builds), and tests only read or
# damage their own copy.
SETS = {}
SETS_FOLDER = tempfile.TemporaryDirectory(prefix="talora-e2e-sets-")


def make_diskettes(output, *extra):
    key = tuple(extra)
    if key not in SETS:
        built = os.path.join(SETS_FOLDER.name, str(len(SETS)))
        command = [sys.executable, ARGS.make_diskettes, "--talovue", ARGS.talovue, "--taloset",
                   ARGS.taloset, "--taloedit", ARGS.taloedit, "--modules", ARGS.modules,
                   "--samples", ARGS.samples,
                   "--output", built, *extra]
        if "--runtime" not in extra:
            command += ["--taloxe", ARGS.taloxe]
        result = subprocess.run(command, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        SETS[key] = built
    shutil.copytree(SETS[key], output, symlinks=True)
    return sorted(d for d in os.listdir(output) if d.startswith("DISK"))


def manifest(output):
    with open(os.path.join(output, "manifest.tsv"), encoding="utf-8") as handle:
        rows = [line.rstrip("\n").split("\t") for line in handle][1:]
    return [dict(zip(("disk", "name", "kind", "size", "sha256", "target"), r)) for r in rows]


class InstallFromDiskettes(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="talora-e2e-")
        self.addCleanup(self.temp.cleanup)
        self.machine = Machine(os.path.join(self.temp.name, "machine"))
        self.out = os.path.join(self.temp.name, "out")

    def validate(self, path):
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, f"{path}: {result.stdout}{result.stderr}")
        self.assertEqual(result.stdout.strip(), "", f"{path}: {result.stdout}")

    def menu_items(self, group_file):
        menu = ET.parse(os.path.join(self.machine.config, "menus/applications-merged",
                                     group_file))
        return [f.text for f in menu.iter("Filename")]

    def two_diskettes(self):
        """A set on two diskettes: capacity just under what one took (the
        first set on one large diskette, whatever the build's program sizes)."""
        one = os.path.join(self.temp.name, "one")
        self.assertEqual(make_diskettes(one, "--capacity", str(1 << 30)), ["DISK1"])
        disk1 = os.path.join(one, "DISK1")
        used = sum(on_diskette(os.path.getsize(os.path.join(disk1, f))) for f in os.listdir(disk1))
        self.assertEqual(make_diskettes(self.out, "--capacity", str(used - 1024)),
                         ["DISK1", "DISK2"])
        return os.path.join(self.out, "DISK1"), os.path.join(self.out, "DISK2")

    def test_full_installation_from_two_diskettes(self):
        m = self.machine
        disk1, disk2 = self.two_diskettes()
        self.assertIn("DISK.2", os.listdir(disk2))
        self.assertNotIn("DISK.2", os.listdir(disk1))
        rows = manifest(self.out)
        on_second = [r["name"] for r in rows if r["disk"] == "2"]
        self.assertIn("TALOVUE_", on_second)
        script = read(os.path.join(disk1, "TALOSET.INF"))
        self.assertTrue(script.endswith(b"\r\n\x1a"))
        self.assertLess(script.index(b"[DISK 2]\r\n"), script.index(b"\\TALOVUE_ "))

        # The drive holding the diskettes: a link switched from DISK1 to DISK2
        # once the installer asks for the next diskette.
        drive_a = os.path.join(m.root, "a")
        os.symlink(disk1, drive_a)
        taloset = m.installer_copy(disk1, "run")
        # No input to answer with: the prompt comes back once a second until
        # the diskette is there (with --yes the run would end instead).
        process = subprocess.Popen(
            [taloset, drive_a + "/", "--drive", "C", "--install", "full"],
            env=m.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True)
        lines = queue.Queue()
        reader = threading.Thread(target=lambda: [lines.put(l.rstrip("\n"))
                                                  for l in process.stderr], daemon=True)
        reader.start()
        seen = []
        try:
            first = lines.get(timeout=60)
            seen.append(first)
            self.assertEqual(first, PROMPT)
            # Diskette 1's files are in place, diskette 2's are not yet.
            self.assertTrue(os.path.isfile(os.path.join(m.c, "TALORA/GEO.QCM")))
            self.assertFalse(os.path.exists(os.path.join(m.c, "TALORA/TALOVUE")))
            time.sleep(1.5)  # the prompt comes back while the diskette is missing
            switched = drive_a + ".new"
            os.symlink(disk2, switched)
            os.replace(switched, drive_a)
            status = process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
        reader.join(timeout=10)
        process.stderr.close()
        while not lines.empty():
            seen.append(lines.get())
        self.assertEqual(status, 0, seen)
        self.assertEqual(seen[-1], DONE)
        self.assertGreaterEqual(len(seen), 3, seen)
        # Each prompt names the diskette and where it was looked for.
        self.assertEqual(seen[0], PROMPT)
        self.assertTrue(all(line == PROMPT or line.startswith("La disquette 2 (son fichier "
                                                              "DISK.2) est attendue")
                            for line in seen[:-1]), seen)

        # Every file arrived byte for byte.
        folder = os.path.join(m.c, "TALORA")
        for row in rows:
            installed = os.path.join(m.c, row["target"].lstrip("\\").replace("\\", "/"))
            data = read(installed)
            self.assertEqual(len(data), int(row["size"]), installed)
            self.assertEqual(hashlib.sha256(data).hexdigest(), row["sha256"], installed)
        samples = sorted(os.listdir(ARGS.samples))
        for name in samples:
            self.assertEqual(read(os.path.join(folder, name)),
                             read(os.path.join(ARGS.samples, name)), name)
        stripped = os.path.join(self.temp.name, "talovue-stripped")
        subprocess.run(["strip", "-o", stripped, ARGS.talovue], check=True)
        self.assertEqual(read(os.path.join(folder, "TALOVUE")), read(stripped))
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted(samples + ["LIBTALORA_CLASS_SESSION.SO",
                                           "LIBTALORA_SCAN_READING.SO",
                                           "LISEZMOI.TXT", "TALOEDIT", "TALOEDIT-WINDOW.SO",
                                           "TALOSET", "TALOSET.LST", "TALOVUE",
                                           "TALOVUE-PRINT.SO", "TALOVUE-WINDOW.SO",
                                           "TALOXE.BMP", "TALOXE.EXE"]))
        self.assertTrue(os.access(os.path.join(folder, "TALOEDIT"), os.X_OK))

        # The menu: a valid group and item, whose Exec starts the installed program.
        directory = os.path.join(m.data, "desktop-directories/talora-TALORA.directory")
        item = os.path.join(m.data, "applications/talora-TALOVUE.desktop")
        self.validate(directory)
        self.validate(item)
        self.assertEqual(self.menu_items("talora-TALORA.menu"),
                         ["talora-TALOVUE.desktop", "talora-TALOXE.desktop",
                          "talora-TALOEDIT.desktop", "talora-D_sinstaller.desktop"])
        self.validate(os.path.join(m.data, "applications/talora-TALOXE.desktop"))
        editor_item = os.path.join(m.data, "applications/talora-TALOEDIT.desktop")
        self.validate(editor_item)
        editor, _ = exec_program(desktop_entry(editor_item)["Exec"])
        self.assertEqual(editor, os.path.join(folder, "TALOEDIT"))
        entry = desktop_entry(item)
        self.assertEqual(entry["Name"], "TALOVUE")
        program, variables = exec_program(entry["Exec"])
        self.assertEqual(program, os.path.join(folder, "TALOVUE"))
        # The drive map of the installation, without its removable drive.
        self.assertEqual(variables, {"TALORA_DRIVES": f"C={m.c}:fixed;E={m.e}:fixed"})

        def results(talovue, cls, cwd):
            return subprocess.run(
                [talovue, "--results", os.path.join(cls, "GEO.QCM"),
                 os.path.join(cls, "ALICE.REP")],
                env=m.env, cwd=cwd, capture_output=True, text=True, timeout=60)

        installed_run = results(program, folder, entry["Path"])
        expected = results(ARGS.talovue, ARGS.samples, None)
        self.assertEqual(installed_run.returncode, 0, installed_run.stderr)
        self.assertIn("L_Note\t", installed_run.stdout)
        self.assertEqual(installed_run.stdout, expected.stdout)
        # Printing goes through the print library laid down beside the
        # program, under its name in capitals.
        trace = os.path.join(self.temp.name, "trace.txt")
        printed = subprocess.run(
            [program, "--print", os.path.join(folder, "GEO.QCM"), "ALICE.REP", "--printer",
             "trace:" + trace], env=m.env, cwd=entry["Path"], capture_output=True, text=True,
            timeout=60)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        self.assertIn("ALICE", read(trace).decode("latin-1").upper())
        # Reading scans goes through the scan module laid down beside it, in
        # capitals: a file that is no image is told as such, not the module
        # as missing.
        junk = os.path.join(self.temp.name, "copie.png")
        with open(junk, "wb") as handle:
            handle.write(b"pas une image\n")
        scanned = subprocess.run(
            [program, "--read-scans", os.path.join(folder, "GEO.QCM"), junk, "--output",
             self.temp.name], env=m.env, cwd=entry["Path"], capture_output=True, text=True,
            timeout=60)
        self.assertEqual(scanned.returncode, 1, scanned.stderr)
        self.assertIn("ce n'est pas une image lisible", scanned.stderr)

        # The installer's copy is gone, its script and the diskettes stay.
        self.assertFalse(os.path.exists(taloset))
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(taloset), "TALOSET.INF")))
        self.assertTrue(os.path.isfile(os.path.join(disk1, "TALOSET")))
        # Nothing beside the product: no other drive, nothing in the home.
        self.assertEqual(os.listdir(m.e), [])
        self.assertEqual(os.listdir(m.home), [])

    def test_runtime_only_from_the_first_diskette(self):
        m = self.machine
        runtime = os.path.join(self.temp.name, "taloxe")
        os.makedirs(runtime)
        program = b"#!/bin/sh\necho \"TALOXE : passation\"\n" + b"# " + b"x" * 200 + b"\n"
        # A 2 x 2 bitmap, 24 bits per pixel: blue, green / red, white.
        pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0])
        bitmap = (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) +
                  struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0,
                              0) + pixels)
        with open(os.path.join(runtime, "TALOXE.EXE"), "wb") as h:
            h.write(program)
        with open(os.path.join(runtime, "TALOXE.BMP"), "wb") as h:
            h.write(bitmap)
        self.assertEqual(make_diskettes(self.out, "--runtime", runtime, "--capacity",
                                        str(1 << 30)), ["DISK1"])
        disk1 = os.path.join(self.out, "DISK1")
        for name, original in (("TALOXE.EX_", program), ("TALOXE.BM_", bitmap)):
            self.assertEqual(read(os.path.join(disk1, name))[:4], b"SZDD", name)
            self.assertNotEqual(read(os.path.join(disk1, name)), original)

        taloset = m.installer_copy(disk1, "run")
        result = subprocess.run([taloset, disk1 + "/", "--drive", "E", "--install", "runtime"],
                                env=m.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, DONE + "\n")
        folder = os.path.join(m.e, "TALORA")
        self.assertEqual(sorted(os.listdir(folder)), ["TALOSET.LST", "TALOXE.BMP", "TALOXE.EXE"])
        self.assertEqual(read(os.path.join(folder, "TALOXE.EXE")), program)
        self.assertEqual(read(os.path.join(folder, "TALOXE.BMP")), bitmap)
        self.assertEqual(os.listdir(m.c), [])

        directory = os.path.join(m.data,
                                 "desktop-directories/talora-Brevia_pour_Windows.directory")
        item = os.path.join(m.data, "applications/talora-TALOXE.desktop")
        self.validate(directory)
        self.validate(item)
        self.assertEqual(desktop_entry(directory)["Name"], "Brevia pour Windows")
        self.assertEqual(self.menu_items("talora-Brevia_pour_Windows.menu"),
                         ["talora-TALOXE.desktop"])
        started, _ = exec_program(desktop_entry(item)["Exec"])
        self.assertEqual(started, os.path.join(folder, "TALOXE.EXE"))
        run = subprocess.run([started], env=m.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.stdout, "TALOXE : passation\n")
        self.assertFalse(os.path.exists(taloset))

    def one_diskette(self):
        self.assertEqual(make_diskettes(self.out, "--capacity", str(1 << 30)), ["DISK1"])
        return os.path.join(self.out, "DISK1")

    def test_installe_from_a_non_latin_folder_with_a_noexec_temporary_folder(self):
        """The starter as a person runs it: the set in a folder named in
        other scripts (with a blank and a ";"), a temporary folder that may
        run nothing, drive E chosen; then the menus of four desktops."""
        m = self.machine
        if os.geteuid() != 0:
            self.skipTest("monter un tmpfs noexec demande les droits de root")
        noexec = os.path.join(m.root, "tmp-noexec")
        folder = os.path.join(m.root, "Дискеты 日本;Ελλάδα")
        shutil.copytree(self.one_diskette(), os.path.join(folder, "DISK1"))
        env = dict(m.env, TMPDIR=noexec)
        result, left = self.with_noexec_folder(
            noexec, ["sh", os.path.join(folder, "DISK1", "INSTALLE"), "--drive", "E",
                     "--install", "full", "--yes"], env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, DONE + "\n")
        self.assertEqual(left, [])
        installed = os.path.join(m.e, "TALORA")
        self.assertIn("TALOVUE", os.listdir(installed))
        self.assertEqual(os.listdir(m.c), [])
        # The working copy ran from the runtime folder and is gone; the
        # diskette keeps its installer.
        self.assertEqual(os.listdir(env["XDG_RUNTIME_DIR"]), [])
        self.assertTrue(os.path.isfile(os.path.join(folder, "DISK1", "TALOSET")))

        # The entries: valid, icons of ours in the user's theme, a command
        # that starts the installed program with the installation's drives
        # (the diskette's drive left out).
        item = os.path.join(m.data, "applications/talora-TALOVUE.desktop")
        directory = os.path.join(m.data, "desktop-directories/talora-TALORA.directory")
        self.validate(item)
        self.validate(directory)
        entry = desktop_entry(item)
        # Listed by the group's menu alone (see below).
        self.assertNotIn("Categories", entry)
        self.assertEqual(entry["GenericName"], "Correcteur de QCM")
        self.assertTrue(entry["Comment"])
        self.assertEqual(entry["Icon"], "talora-talovue")
        self.assertEqual(desktop_entry(directory)["Icon"], "talora-group")
        theme = os.path.join(m.data, "icons/hicolor")
        for icon in ("talora-talovue", "talora-group"):
            self.assertTrue(os.path.isfile(os.path.join(theme, f"scalable/apps/{icon}.svg")))
            for size in (16, 22, 24, 32, 48, 64, 128, 256):
                png = os.path.join(theme, f"{size}x{size}/apps/{icon}.png")
                self.assertEqual(read(png)[:8], b"\x89PNG\r\n\x1a\n", png)
        program, variables = exec_program(entry["Exec"])
        self.assertEqual(program, os.path.join(installed, "TALOVUE"))
        self.assertEqual(variables, {"TALORA_DRIVES": f"C={m.c}:fixed;E={m.e}:fixed"})
        self.assertEqual(entry["Path"], installed + "/")
        items = self.menu_items("talora-TALORA.menu")
        self.assertIn("talora-TALOVUE.desktop", items)
        # Every item of the group, whatever the script names: valid, in no
        # category of the desktops', with an icon that is installed.
        for name in items:
            other = os.path.join(m.data, "applications", name)
            self.validate(other)
            values = desktop_entry(other)
            self.assertNotIn("Categories", values, name)
            self.assertTrue(os.path.isfile(
                os.path.join(theme, f"scalable/apps/{values['Icon']}.svg")), name)

        # Where the desktops list it, by the freedesktop menu rules.
        missing = [menu for menu in DESKTOP_MENUS if not os.path.isfile(menu)]
        self.assertEqual(missing, [], "paquets gnome-menus, libkf5service-data, lxmenu-data, "
                                      "libgarcon-common, mate-menus (scripts/install-deps)")
        places = subprocess.run(
            ["/usr/bin/python3", os.path.join(HERE, "menu_check.py"), "talora-TALOVUE.desktop",
             *DESKTOP_MENUS], env=dict(m.env, XDG_CONFIG_DIRS="/etc/xdg",
                                       XDG_DATA_DIRS="/usr/local/share:/usr/share"),
            capture_output=True, text=True, timeout=60)
        self.assertEqual(places.returncode, 0, places.stderr)
        self.assertEqual(places.stdout.splitlines(),
                         [f"{menu}\t/Education/TALORA" for menu in DESKTOP_MENUS])

    def test_installe_on_a_set_of_diskette_folders_as_the_readme_says(self):
        """sh DISK1/INSTALLE --drive C --install full --yes on the folders
        DISK1, DISK2 as built: every diskette asked for is already there."""
        m = self.machine
        disk1, _ = self.two_diskettes()
        result = subprocess.run(["sh", os.path.join(disk1, "INSTALLE"), "--drive", "C",
                                 "--install", "full", "--yes"], env=m.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Every diskette is already there: none is asked for.
        self.assertEqual(result.stderr.splitlines(), [DONE])
        for row in manifest(self.out):
            installed = os.path.join(m.c, row["target"].lstrip("\\").replace("\\", "/"))
            self.assertEqual(hashlib.sha256(read(installed)).hexdigest(), row["sha256"])
        self.assertEqual(os.listdir(m.env["XDG_RUNTIME_DIR"]), [])

    def test_glib_starts_an_entry_whose_folder_holds_a_percent_sign(self):
        """GLib's launcher (gio launch) on an installed entry: a "%" in the
        installed path, the program started in its folder with the drives."""
        gio = shutil.which("gio")
        if gio is None:
            self.skipTest("gio (paquet libglib2.0-bin) manque")
        m = self.machine
        drive = os.path.join(m.root, "école 100%")
        os.makedirs(drive)
        marker = os.path.join(m.root, "lance.txt")
        runtime = os.path.join(self.temp.name, "taloxe")
        os.makedirs(runtime)
        with open(os.path.join(runtime, "TALOXE.EXE"), "wb") as h:
            h.write(f'#!/bin/sh\npwd > "{marker}.new"\necho "$TALORA_DRIVES" >> "{marker}.new"\n'
                    f'mv "{marker}.new" "{marker}"\n# {"x" * 100}\n'.encode())
        with open(os.path.join(runtime, "TALOXE.BMP"), "wb") as h:
            h.write(b"BM" + bytes(100))
        self.assertEqual(make_diskettes(self.out, "--runtime", runtime, "--capacity",
                                        str(1 << 30)), ["DISK1"])
        disk1 = os.path.join(self.out, "DISK1")
        env = dict(m.env, TALORA_DRIVES=f"C={drive}")
        taloset = m.installer_copy(disk1, "run")
        result = subprocess.run([taloset, disk1 + "/", "--drive", "C", "--install", "runtime"],
                                env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        item = os.path.join(m.data, "applications/talora-TALOXE.desktop")
        self.validate(item)
        launched = subprocess.run([gio, "launch", item], env=env, capture_output=True,
                                  text=True, timeout=60)
        self.assertEqual(launched.returncode, 0, launched.stderr)
        for _ in range(100):
            if os.path.exists(marker):
                break
            time.sleep(0.1)
        self.assertEqual(read(marker).decode().splitlines(),
                         [os.path.join(drive, "TALORA"), f"C={drive}:fixed"])

    def test_the_groups_uninstall_entry_takes_the_installation_away(self):
        """The item "Désinstaller" of the group, started by GLib's launcher
        as a desktop starts it, on a drive whose folder's name holds blanks,
        quotes, "$", "%" and letters of other scripts: everything the
        installation wrote goes, the menu entry with it; the teacher's own
        file stays. (With no display its question is not asked: the
        messages go to standard error.)"""
        gio = shutil.which("gio")
        if gio is None:
            self.skipTest("gio (paquet libglib2.0-bin) manque")
        m = self.machine
        drive = os.path.join(m.root, 'Cours "été" l\'Ελλάδα $HOME 100% `x` \\ 日本')
        os.makedirs(drive)
        env = dict(m.env, TALORA_DRIVES=f"C={drive};E={m.e}")
        result = subprocess.run(["sh", os.path.join(self.one_diskette(), "INSTALLE"), "--drive",
                                 "C", "--install", "full", "--yes"], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = os.path.join(drive, "TALORA")
        self.assertTrue(os.access(os.path.join(folder, "TALOSET"), os.X_OK))
        self.assertIn("talora-D_sinstaller.desktop", self.menu_items("talora-TALORA.menu"))
        item = os.path.join(m.data, "applications/talora-D_sinstaller.desktop")
        self.validate(item)
        entry = desktop_entry(item)
        self.assertEqual(entry["Name"], "Désinstaller")
        self.assertIn("restent", entry["Comment"])
        self.assertEqual(exec_arguments(entry["Exec"]),
                         ["env", f"TALORA_DRIVES=C={drive}:fixed;E={m.e}:fixed",
                          os.path.join(folder, "TALOSET"), "--uninstall", "--drive", "C",
                          "--window"])
        mine = os.path.join(folder, "MES NOTES.TXT")
        with open(mine, "w", encoding="utf-8") as h:
            h.write("à garder\n")

        no_display = {k: v for k, v in env.items()
                      if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        launched = subprocess.run([gio, "launch", item], env=no_display, capture_output=True,
                                  text=True, timeout=60)
        self.assertEqual(launched.returncode, 0, launched.stderr)
        for _ in range(300):
            if not os.path.exists(os.path.join(folder, "TALOSET.LST")):
                break
            time.sleep(0.1)
        time.sleep(0.2)  # the run removes the folders it made last
        self.assertEqual(os.listdir(folder), ["MES NOTES.TXT"])
        self.assertFalse(os.path.exists(item))
        left = [os.path.join(d, f) for d, _, files in os.walk(m.root) for f in files
                if f.startswith("talora-")]
        self.assertEqual(left, [])

    def test_sigterm_to_installe_ends_the_run_through_the_error(self):
        """SIGTERM sent to the starter while the installer waits for the
        second diskette: the run ends with the error and its reason, and
        the working folder is gone."""
        m = self.machine
        disk1, _ = self.two_diskettes()
        alone = os.path.join(m.root, "lecteur", "DISK1")  # no DISK2 beside it
        shutil.copytree(disk1, alone)
        env = dict(m.env, TMPDIR=os.path.join(m.root, "tmp"))
        os.makedirs(env["TMPDIR"])
        process = subprocess.Popen(["sh", os.path.join(alone, "INSTALLE"), "--drive", "C",
                                    "--install", "full"], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            self.assertEqual(process.stderr.readline().rstrip("\n"), PROMPT)
            process.send_signal(signal.SIGTERM)
            status = process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
        # An installer left running would hold the pipe open: a time limit
        # turns that into a failure instead of a hang.
        rest = [line for line in process.communicate(timeout=30)[1].splitlines()
                if not line.startswith("La disquette 2 ")]  # the prompt's detail
        self.assertEqual(status, 1, rest)
        self.assertEqual(rest[0], FAILED, rest)
        self.assertIn("Installation interrompue", rest[1])
        self.assertEqual(os.listdir(env["TMPDIR"]), [])

    def test_installe_refuses_a_damaged_installer_or_script(self):
        """TALOSET or TALOSET.INF damaged on the first diskette: INSTALLE
        says in French that the diskette is damaged and starts nothing."""
        m = self.machine
        disk1, _ = self.two_diskettes()
        for name, damage in (("TALOSET", lambda data: data[:len(data) // 2]),
                             ("TALOSET.INF", lambda data: data.replace(b"[DISK 2]", b"[DISK 3]"))):
            with self.subTest(name):
                disk = os.path.join(m.root, "abime-" + name, "DISK1")
                shutil.copytree(disk1, disk)
                path = os.path.join(disk, name)
                data = damage(read(path))
                with open(path, "wb") as h:
                    h.write(data)
                result = subprocess.run(["sh", os.path.join(disk, "INSTALLE"), "--drive", "C",
                                         "--install", "full", "--yes"], env=m.env,
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr,
                                 f"INSTALLE : la disquette est abîmée : {name} ne correspond pas "
                                 "à la liste TALOSET.SUM ; rien n'a été installé. Recopiez la "
                                 "disquette depuis un jeu sain.\n")
                self.assertFalse(os.path.exists(os.path.join(m.c, "TALORA")))

    def test_a_killed_installation_is_said_and_repaired_by_the_next(self):
        """The installer killed (SIGKILL) while it waits for the second
        diskette, its first diskette's files copied: INSTALLE says in French
        that the installation is incomplete; the next run takes back what the
        killed one wrote, says so, installs the whole set, and removes the
        working folder the killed run left."""
        m = self.machine
        disk1, disk2 = self.two_diskettes()
        alone = os.path.join(m.root, "lecteur", "DISK1")  # no DISK2 beside it yet
        shutil.copytree(disk1, alone)
        env = dict(m.env, TMPDIR=os.path.join(m.root, "tmp"))
        os.makedirs(env["TMPDIR"])
        process = subprocess.Popen(["sh", os.path.join(alone, "INSTALLE"), "--drive", "C",
                                    "--install", "full"], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            self.assertEqual(process.stderr.readline().rstrip("\n"), PROMPT)
            with open(f"/proc/{process.pid}/task/{process.pid}/children") as h:
                children = [int(pid) for pid in h.read().split()]
            self.assertEqual(len(children), 1, children)
            self.assertTrue(os.path.isfile(os.path.join(m.c, "TALORA/GEO.QCM")))
            # A live run's working folder, however old, is never another
            # run's to remove.
            [live] = os.listdir(env["TMPDIR"])
            live = os.path.join(env["TMPDIR"], live)
            os.utime(live, (time.time() - 3600, time.time() - 3600))
            other = subprocess.run(["sh", os.path.join(alone, "INSTALLE"), "--help"], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=60)
            self.assertEqual(other.returncode, 0, other.stderr)
            self.assertEqual(os.listdir(env["TMPDIR"]), [os.path.basename(live)])
            os.kill(children[0], signal.SIGKILL)
            status = process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
        rest = [line for line in process.communicate(timeout=30)[1].splitlines()
                if not line.startswith("La disquette 2 ")]
        self.assertEqual(status, 128 + signal.SIGKILL, rest)
        self.assertEqual(len(rest), 1, rest)
        self.assertIn("l'installation a été interrompue", rest[0])
        self.assertIn("elle est incomplète", rest[0])
        # A working folder left by a run killed with its starter, long ago.
        stale = os.path.join(env["TMPDIR"], "talora-installe.ancien")
        os.makedirs(stale)
        os.utime(stale, (time.time() - 3600, time.time() - 3600))

        shutil.copytree(disk2, os.path.join(m.root, "lecteur", "DISK2"))
        result = subprocess.run(["sh", os.path.join(alone, "INSTALLE"), "--drive", "C",
                                 "--install", "full", "--yes"], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual((lines[0], lines[-1]), (REPAIRED, DONE), lines)
        for row in manifest(self.out):
            installed = os.path.join(m.c, row["target"].lstrip("\\").replace("\\", "/"))
            self.assertEqual(hashlib.sha256(read(installed)).hexdigest(), row["sha256"])
        leftovers = [f for f in os.listdir(os.path.join(m.c, "TALORA")) if f.startswith(".")]
        self.assertEqual(leftovers, [])
        self.assertEqual(os.listdir(env["TMPDIR"]), [])

    def test_installe_gives_the_installers_status_when_a_signal_comes_as_it_ends(self):
        """An installer that ends just as a SIGTERM reaches the starter: the
        status given is the installer's own, under dash and under bash (which
        may lose a status in the wait a trap cuts short)."""
        m = self.machine
        disk1 = os.path.join(m.root, "signal", "DISK1")
        os.makedirs(disk1)
        shutil.copy(os.path.join(os.path.dirname(ARGS.make_diskettes), "INSTALLE"), disk1)
        with open(os.path.join(disk1, "TALOSET.INF"), "wb"):
            pass
        # A stand-in that tells its status as the installer does, then ends
        # at once after signalling the starter.
        with open(os.path.join(disk1, "TALOSET"), "w") as h:
            h.write('#!/bin/sh\ntrap "" TERM\necho 3 > "$TALORA_STATUS_FILE"\n'
                    'kill -TERM $PPID\nexit 3\n')
        env = dict(m.env, TMPDIR=os.path.join(m.root, "tmp-signal"))
        os.makedirs(env["TMPDIR"])
        shells = [["sh"]] + ([["bash", "--posix"]] if shutil.which("bash") else [])
        for shell in shells:
            statuses = set()
            for _ in range(60):
                result = subprocess.run(shell + [os.path.join(disk1, "INSTALLE"), "--drive", "C",
                                                 "--install", "full"], env=env,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                statuses.add(result.returncode)
            self.assertEqual(statuses, {3}, shell)
            self.assertEqual(os.listdir(env["TMPDIR"]), [])

    def test_installe_without_any_folder_that_may_run_a_program(self):
        m = self.machine
        noexec = os.path.join(m.root, "tmp-noexec")
        disk1 = self.one_diskette()
        env = dict(m.env, TMPDIR=noexec, XDG_RUNTIME_DIR=noexec, XDG_CACHE_HOME=noexec)
        result, left = self.with_noexec_folder(
            noexec, ["sh", os.path.join(disk1, "INSTALLE"), "--drive", "C", "--install", "full",
                     "--yes"], env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("aucun dossier ne permet de lancer le programme d'installation",
                      result.stderr)
        self.assertEqual(left, [])
        self.assertEqual(os.listdir(m.c), [])

    def test_installe_passes_over_a_full_temporary_folder(self):
        """A temporary folder too full for the installer's copy: INSTALLE goes
        on to the runtime folder, and leaves nothing in the full one."""
        m = self.machine
        full = os.path.join(m.root, "tmp-full")
        runtime = os.path.join(m.root, "runtime-installe")
        os.makedirs(runtime, mode=0o700)
        disk1 = self.one_diskette()
        env = dict(m.env, TMPDIR=full, XDG_RUNTIME_DIR=runtime)
        result, left = self.with_noexec_folder(
            full, ["sh", os.path.join(disk1, "INSTALLE"), "--drive", "C", "--install", "full",
                   "--yes"], env, options="size=64k")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.splitlines()[-1], DONE, result.stderr)
        self.assertEqual(left, [])
        self.assertEqual(os.listdir(runtime), [])
        self.assertTrue(os.path.isfile(os.path.join(m.c, "TALORA", "TALOVUE")))

    def with_noexec_folder(self, folder, command, env, options="noexec,size=8m"):
        """Runs the command with a small tmpfs mounted noexec (or with the
        options given) on folder, in a mount namespace of its own (the mount
        goes with the command, even if the test is killed); the command's
        result and what it left there."""
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("monter un tmpfs noexec demande les droits de root et unshare")
        os.makedirs(folder, exist_ok=True)
        listing = os.path.join(self.temp.name, "noexec-listing.txt")
        script = (f'mount -t tmpfs -o {options} tmpfs "$1" || exit 99\n'
                  'folder=$1; listing=$2; shift 2\n'
                  '"$@"; status=$?\n'
                  'ls -A "$folder" > "$listing"\n'
                  'exit $status\n')
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder,
             listing, *command], env=env, stdin=subprocess.DEVNULL, capture_output=True,
            text=True, timeout=120)
        if result.returncode == 99 or not os.path.exists(listing):
            self.skipTest(f"tmpfs noexec impossible : {result.stderr}")
        with open(listing, encoding="utf-8") as handle:
            return result, handle.read().split()

    def test_a_damaged_set_is_refused(self):
        """Each damage ends in the error, with its reason; a file installed
        by an earlier run stays as it was; a set without its list installs."""
        m = self.machine
        good = self.one_diskette()
        rows = {r["name"]: r for r in manifest(self.out)}
        plain = next(n for n, r in rows.items() if r["kind"] == "plain")
        self.assertEqual(rows["TALOVUE_"]["kind"], "lz")

        def flip(name, offset):
            def damage(disk):
                path = os.path.join(disk, name)
                data = bytearray(read(path))
                data[offset % len(data)] ^= 0x20
                with open(path, "wb") as h:
                    h.write(data)
            return damage

        def truncate(name):
            def damage(disk):
                path = os.path.join(disk, name)
                data = read(path)
                with open(path, "wb") as h:
                    h.write(data[:len(data) * 2 // 3])
            return damage

        def remove(name):
            return lambda disk: os.remove(os.path.join(disk, name))

        def append(name, data):
            def damage(disk):
                with open(os.path.join(disk, name), "ab") as h:
                    h.write(data)
            return damage

        def listed_absent(disk):
            # The list and the script name a file the diskettes do not hold.
            with open(os.path.join(disk, "TALOSET.SUM"), "ab") as h:
                h.write(b"0" * 64 + b" 10 ABSENT.TX_ \\TALORA\\ABSENT.TXT\r\n")
            script = read(os.path.join(disk, "TALOSET.INF"))
            script = script.replace(b"\x1a", b"[FICHIER]\r\n\\ABSENT.TX_ "
                                             b"\\TALORA\\ABSENT.TXT\r\n\x1a")
            with open(os.path.join(disk, "TALOSET.INF"), "wb") as h:
                h.write(script)
            relist_script(disk, script)

        def relist_script(disk, script):
            # The list's line of the script, made for the script as it is now.
            path = os.path.join(disk, "TALOSET.SUM")
            lines = [line for line in read(path).split(b"\r\n")
                     if line and not line.endswith(b" TALOSET.INF -")]
            lines.append(f"{hashlib.sha256(script).hexdigest()} {len(script)} TALOSET.INF -"
                         .encode())
            with open(path, "wb") as h:
                h.write(b"\r\n".join(lines) + b"\r\n")

        def cut_script(disk):
            path = os.path.join(disk, "TALOSET.INF")
            script = read(path)
            with open(path, "wb") as h:
                h.write(script[:len(script) * 2 // 3])

        cases = [
            # A flipped bit of the compressed stream gives other bytes, or
            # (in a control byte) a stream that ends before its length.
            ("flipped byte in a compressed program", flip("TALOVUE_", 20000),
             ("Copie de A:\\TALOVUE_ vers C:\\TALORA\\TALOVUE : le fichier installé diffère "
              "de celui de la liste TALOSET.SUM",
              "Copie de A:\\TALOVUE_ vers C:\\TALORA\\TALOVUE : le fichier compressé de la "
              "disquette est abîmé")),
            ("flipped byte in a plain file", flip(plain, 100),
             f"Copie de A:\\{plain} vers C:{rows[plain]['target']} : le fichier installé diffère"),
            ("truncated compressed program", truncate("TALOVUE_"),
             "Copie de A:\\TALOVUE_ vers C:\\TALORA\\TALOVUE : le fichier compressé de la "
             "disquette est abîmé"),
            ("a listed file missing from the diskette", remove("GEO.QC_"),
             "Copie de A:\\GEO.QC_ vers C:\\TALORA\\GEO.QCM : le fichier est absent de la "
             "disquette"),
            ("list and script naming a file not on the diskettes", listed_absent,
             "Copie de A:\\ABSENT.TX_ vers C:\\TALORA\\ABSENT.TXT : le fichier est absent"),
            ("a damaged list", append("TALOSET.SUM", b"n'importe quoi\r\n"),
             "La liste TALOSET.SUM de la disquette (A:\\TALOSET.SUM) est illisible (ligne"),
            ("a script cut short", cut_script,
             "Le script d'installation TALOSET.INF est abîmé : il diffère de celui de la liste "
             "TALOSET.SUM"),
        ]
        # An earlier, good installation on drive C.
        status, lines = self.run_installer(good)
        self.assertEqual((status, lines), (0, [DONE]))
        before = {r["target"]: read(os.path.join(m.c, r["target"].lstrip("\\").replace("\\", "/")))
                  for r in rows.values()}
        for what, damage, reason in cases:
            with self.subTest(what):
                disk = os.path.join(self.temp.name, "damaged", what.replace(" ", "_"))
                shutil.copytree(good, disk)
                damage(disk)
                status, lines = self.run_installer(disk)
                self.assertEqual(status, 1, lines)
                self.assertEqual(lines[0], FAILED, lines)
                self.assertEqual(len(lines), 2, lines)
                reasons = reason if isinstance(reason, tuple) else (reason,)
                self.assertTrue(any(lines[1].startswith(r) for r in reasons), lines[1])
                for installed_target, data in before.items():
                    path = os.path.join(m.c, installed_target.lstrip("\\").replace("\\", "/"))
                    self.assertEqual(read(path), data, path)
                self.assertFalse(os.path.exists(os.path.join(m.c, "TALORA/ABSENT.TXT")))
                leftovers = [f for f in os.listdir(os.path.join(m.c, "TALORA"))
                             if f.startswith(".")]
                self.assertEqual(leftovers, [])

        # An older set, without its list: installed as before, unchecked.
        older = os.path.join(self.temp.name, "older")
        shutil.copytree(good, older)
        os.remove(os.path.join(older, "TALOSET.SUM"))
        shutil.rmtree(os.path.join(m.c, "TALORA"))
        self.assertEqual(self.run_installer(older), (0, [UNCHECKED, DONE]))
        self.assertEqual(read(os.path.join(m.c, "TALORA/TALOVUE")), before["\\TALORA\\TALOVUE"])

    def run_installer(self, disk1):
        """A copy of the set's installer on that set as drive A, drive C,
        headless."""
        name = f"run-{len(os.listdir(self.machine.root))}"
        taloset = self.machine.installer_copy(disk1, name)
        drives = self.machine.env["TALORA_DRIVES"] + f";A={disk1}:removable"
        result = subprocess.run([taloset, "A:\\", "--drive", "C", "--install", "full"],
                                env=dict(self.machine.env, TALORA_PROGMAN="off",
                                         TALORA_DRIVES=drives),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        return result.returncode, result.stderr.splitlines()



    def test_runtime_only_installs_a_taloxe_that_starts(self):
        m = self.machine
        self.assertEqual(make_diskettes(self.out, "--capacity", str(1 << 30)), ["DISK1"])
        disk1 = os.path.join(self.out, "DISK1")
        taloset = m.installer_copy(disk1, "run")
        result = subprocess.run([taloset, disk1 + "/", "--drive", "E", "--install", "runtime"],
                                env=m.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = os.path.join(m.e, "TALORA")
        self.assertEqual(sorted(os.listdir(folder)), ["TALOSET.LST", "TALOXE.BMP", "TALOXE.EXE"])
        stripped = os.path.join(self.temp.name, "taloxe-stripped")
        subprocess.run(["strip", "-o", stripped, ARGS.taloxe], check=True)
        self.assertEqual(read(os.path.join(folder, "TALOXE.EXE")), read(stripped))
        picture = os.path.join(os.path.dirname(ARGS.taloxe), "TALOXE.BMP")
        self.assertEqual(read(os.path.join(folder, "TALOXE.BMP")), read(picture))

        item = os.path.join(m.data, "applications/talora-TALOXE.desktop")
        self.validate(item)
        program, variables = exec_program(desktop_entry(item)["Exec"])
        self.assertEqual(program, os.path.join(folder, "TALOXE.EXE"))
        env = dict(m.env, **variables)
        version = subprocess.run([program, "--version"], env=env, capture_output=True,
                                 text=True, timeout=30)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith("TALOXE "), version.stdout)
        # Started on a questionnaire, it reaches its window and waits for the pupil.
        shutil.copy(os.path.join(ARGS.samples, "GEO.QCM"), folder)
        process = subprocess.Popen([program, os.path.join(folder, "GEO.QCM")], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            with self.assertRaises(subprocess.TimeoutExpired):
                process.wait(timeout=3)
        finally:
            process.kill()
            _, errors = process.communicate(timeout=30)
        self.assertNotIn("TALOXE", errors)
        # Nothing written but the menu: no answer file, no journal before a pass.
        self.assertEqual(sorted(os.listdir(folder)),
                         ["GEO.QCM", "TALOSET.LST", "TALOXE.BMP", "TALOXE.EXE"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--make-diskettes", required=True)
    parser.add_argument("--talovue", required=True)
    parser.add_argument("--taloset", required=True)
    parser.add_argument("--taloxe", required=True)
    parser.add_argument("--taloedit", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--samples", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
