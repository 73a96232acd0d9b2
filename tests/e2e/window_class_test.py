#!/usr/bin/env python3
"""Each program's window as a desktop sees it on a real X server (Xvfb): its
WM_CLASS class is its desktop entry's StartupWMClass, whatever the name of
its program file (the diskettes install TALOEDIT, the package taloedit), so
that the desktop puts the window under the entry's icon."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None


def startup_class(entry):
    with open(entry, encoding="utf-8") as handle:
        return re.search(r"^StartupWMClass=(.*)$", handle.read(), re.M).group(1)


class WindowClass(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talora-wmclass-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # Xvfb takes a free display itself and says which: two servers started
        # side by side never take the same one.
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                        "1024x768x24", "-nolisten", "tcp"],
                                       stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as said:
            number = said.readline().strip()
        if not number:
            self.server.kill()
            self.fail("Xvfb did not start")
        self.display = f":{number}"
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.kill)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        self.env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                        TALORA_DRIVES=f"C={self.home}", TALORA_PROGMAN="off")
        for _ in range(100):
            if subprocess.run(["xwininfo", "-root"], env=self.env, capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        self.fail("Xvfb did not start")

    def classes(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                              capture_output=True, text=True).stdout
        found = set()
        for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
            prop = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=self.env,
                                  capture_output=True, text=True).stdout
            found.update(re.findall(r'"([^"]*)", "([^"]*)"', prop))
        return found

    def window_classes(self, program, *arguments):
        process = subprocess.Popen([program, *arguments], env=self.env, cwd=self.home,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            for _ in range(120):
                time.sleep(0.25)
                found = self.classes()
                if found:
                    return found
            return set()
        finally:
            process.kill()
            process.wait()

    def test_the_class_is_the_entrys_whatever_the_program_files_name(self):
        taloset = os.path.join(self.home, "talora-installe.XYZ")
        os.makedirs(taloset)
        cases = [("talovue", ARGS.talovue, "fr.talora.correction.desktop", ()),
                 ("TALOEDIT", ARGS.taloedit, "fr.talora.edition.desktop", ()),
                 ("TALOXE", ARGS.taloxe, "fr.talora.epreuve.desktop", ()),
                 ("TALOSET", ARGS.taloset, "fr.talora.installation.desktop", ("A:\\",))]
        for name, built, entry, arguments in cases:
            wanted = startup_class(os.path.join(ARGS.desktop, entry))
            for file_name in (name, name.lower()):
                with self.subTest(program=file_name):
                    folder = os.path.join(self.home, "bin-" + file_name)
                    os.makedirs(folder, exist_ok=True)
                    program = os.path.join(folder, file_name)
                    shutil.copy(built, program)
                    # The window library comes beside the program, named in
                    # the program's letter case (as the diskettes lay it).
                    library = os.path.join(os.path.dirname(built),
                                           name.lower() + "-window.so")
                    if os.path.isfile(library):
                        shutil.copy(library, os.path.join(
                            folder, (file_name + "-window.so").upper() if file_name.isupper()
                            else file_name + "-window.so"))
                    if name == "TALOSET":
                        # A copy of the medium's: its script beside it.
                        with open(os.path.join(folder, "TALOSET.INF"), "wb") as handle:
                            handle.write(b"[PROG\r\n50\r\n")
                    classes = {cls for _, cls in self.window_classes(program, *arguments)}
                    self.assertEqual(classes, {wanted})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for program in ("talovue", "taloxe", "taloedit", "taloset"):
        parser.add_argument("--" + program, required=True)
    parser.add_argument("--desktop", required=True, help="the desktop entries' folder")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
