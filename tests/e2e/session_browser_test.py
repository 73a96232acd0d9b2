#!/usr/bin/env python3
"""A whole pass in a real browser: Debian's chromium, headless, driven by
puppeteer-core through the page's accessible names, at a phone's width and
at a desktop's, and the answer file it leaves, byte for byte."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support  # noqa: E402

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77  # ctest's SKIP_RETURN_CODE


def install_puppeteer(folder):
    """puppeteer-core from npm into the build folder, once per lock file."""
    os.makedirs(folder, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(HERE, "browser", name), folder)
    shutil.copy(os.path.join(HERE, "browser", "whole_pass.mjs"), folder)
    stamp = os.path.join(folder, "node_modules", ".talora-lock")
    with open(os.path.join(folder, "package-lock.json"), "rb") as f:
        lock = f.read()
    if os.path.exists(stamp) and open(stamp, "rb").read() == lock:
        return
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--ignore-scripts"], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL)
    with open(stamp, "wb") as f:
        f.write(lock)


class BrowserPass(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talora-browser-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.folder = os.path.join(self.home, "classe")
        os.makedirs(self.folder)
        self.qcm = os.path.join(self.folder, "GÉO.QCM")
        session_support.write_questionnaire(self.qcm)

    def test_a_whole_pass_at_a_phone_and_at_a_desktop(self):
        server = session_support.Server(ARGS.taloxe, self.qcm, os.path.join(self.home, "state"))
        self.addCleanup(lambda: server.process.poll() is not None or server.stop())
        for size, name, base in (("phone", "Léa Téléphone", "LEATELEPHONE"),
                                 ("desktop", "Marc Bureau", "MARCBUREAU")):
            with self.subTest(size=size):
                profile = tempfile.mkdtemp(prefix="profil-", dir=self.home)
                result = subprocess.run(
                    ["node", os.path.join(ARGS.modules, "whole_pass.mjs"), server.url,
                     server.code, name, size, profile],
                    cwd=ARGS.modules, capture_output=True, text=True, timeout=180,
                    stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 0, result.stderr + result.stdout)
                self.assertIn(f'"file":"{base}.REP"', result.stdout)
                rep = open(os.path.join(self.folder, base + ".REP"), "rb").read().split(b"\r\n")
                self.assertEqual(rep[0], name.encode("cp1252"))
                self.assertEqual(rep[1], "GÉO.QCM".encode("cp1252"))
                self.assertEqual(rep[4], b"1")
                # Paris; la Seine (slot 4) and la Loire; "non".
                self.assertEqual(rep[5], b"\x02\x09\x02")
                self.assertEqual(rep[6], b"")
        server.wait_for("remis : Léa Téléphone")
        code, rest = server.stop()
        self.assertEqual(code, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--taloxe", required=True)
    parser.add_argument("--modules", required=True, help="where puppeteer-core is installed")
    ARGS, rest = parser.parse_known_args()
    if shutil.which("chromium") is None or shutil.which("node") is None:
        print("IGNORÉ : chromium ou node est introuvable ; scripts/install-deps installe les "
              "paquets chromium et npm de Debian.")
        sys.exit(SKIPPED)
    install_puppeteer(ARGS.modules)
    unittest.main(argv=[sys.argv[0], *rest])
