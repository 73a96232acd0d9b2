#!/usr/bin/env python3
"""The packaging files against the programs of this build: every option that
--help prints is in the English and French man pages and in the bash
completion, and none is there that --help does not print; the man pages
render without warnings; the desktop entries and the metainfo validate."""
import argparse
import xml.etree.ElementTree as ET
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def fail(message):
    failures.append(message)
    print("ÉCHEC: " + message)


def help_options(binary):
    env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([binary, "--help"], capture_output=True, text=True, env=env)
    if out.returncode != 0:
        fail(f"{binary} --help exited with {out.returncode}")
    options = set()
    for line in out.stdout.splitlines():
        m = re.match(r"^\s+((?:-\w, )?--[\w-]+)", line)
        if m:
            options.update(re.findall(r"--?[\w-]+", m.group(1)))
    return options


def man_options(page):
    """The options of the OPTIONS section: the first words of each .TP item."""
    text = open(page, encoding="utf-8").read()
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", text, re.S | re.M)
    if not section:
        fail(f"{page}: no OPTIONS section")
        return set()
    options = set()
    lines = section.group(1).splitlines()
    for i, line in enumerate(lines):
        if line == ".TP" and i + 1 < len(lines):
            item = lines[i + 1].replace("\\-", "-")
            options.update(re.findall(r"(?<![\w-])--?[a-z][\w-]*", item))
    return options


def completion_options(script):
    text = open(script, encoding="utf-8").read()
    words = re.search(r"if \[\[ \$cur == -\* \]\]; then\s+COMPREPLY=\(\$\(compgen -W '([^']*)'",
                      text, re.S)
    if not words:
        fail(f"{script}: no option list")
        return set()
    return set(words.group(1).split())


def compare(what, found, expected):
    if found != expected:
        missing = sorted(expected - found)
        extra = sorted(found - expected)
        fail(f"{what}: missing {missing}, not in --help {extra}")


def renders(page):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    out = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                         env=env)
    if out.returncode != 0 or out.stderr.strip() or not out.stdout.strip():
        fail(f"man -l {page}: {out.returncode} {out.stderr.strip()}")


COMPLETION_CASES = [
    # program, words on the line (the last being completed), folder, wanted
    ("talovue", ["--for"], None, {"--format"}),
    ("talovue", ["--format", "c"], None, {"csv"}),
    ("talovue", ["--printer", "pdf"], None, {"pdf:", "pdffile:"}),
    ("talovue", ["--printer", "tr"], None, {"trace:"}),
    ("talovue", ["g"], "class", {"geo.QCM"}),
    ("talovue", ["A"], "class", {"ALICE.rep"}),
    ("taloset", ["--install", "r"], None, {"runtime"}),
    ("taloset", ["--drive", "d"], None, {"D"}),
    ("taloxe", ["g"], "class", {"geo.QCM"}),
    ("taloedit", ["--format", "m"], None, {"moodle-xml"}),
]


def completes(script, program, words, folder):
    """What bash completion offers for the last word, with the script loaded."""
    line = " ".join([program, *words])
    code = (f'source /usr/share/bash-completion/bash_completion; source "{script}"; '
            f'COMP_LINE="{line}"; COMP_POINT=${{#COMP_LINE}}; '
            f'COMP_WORDS=({" ".join([program, *words])}); COMP_CWORD={len(words)}; '
            f'_{program}; printf "%s\\n" "${{COMPREPLY[@]}}"')
    out = subprocess.run(["bash", "-c", code], capture_output=True, text=True, cwd=folder)
    return set(out.stdout.split())


def check_completion(source, programs, workdir):
    if not os.path.exists("/usr/share/bash-completion/bash_completion"):
        fail("bash-completion is not installed (scripts/install-deps installs it)")
        return
    folder = os.path.join(workdir, "class")
    os.makedirs(folder, exist_ok=True)
    for name in ("geo.QCM", "ALICE.rep", "notes.txt", "gaston.txt"):
        open(os.path.join(folder, name), "w").close()
    for program, words, where, wanted in COMPLETION_CASES:
        if program not in programs:
            continue
        script = os.path.join(source, "completion", program)
        got = completes(script, program, words, folder if where else workdir)
        if got != wanted:
            fail(f"completion of {program} {' '.join(words)}: {sorted(got)}, wanted {sorted(wanted)}")


def check_versions(changelog, version, metainfos, programs):
    """One version everywhere: the changelog's top entry is the project's,
    and every metainfo file has a release per changelog entry, newest
    first, with its date."""
    entries = re.findall(r"^talora \(([^)]+)\).*?^ -- .*?, (\d+) (\w{3}) (\d{4}) ",
                         open(changelog, encoding="utf-8").read(), re.S | re.M)
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    wanted = [(v, f"{y}-{months.index(m) + 1:02d}-{int(d):02d}") for v, d, m, y in entries]
    if not wanted or wanted[0][0] != version:
        fail(f"{changelog}: top entry {wanted[:1]}, the project's version is {version}")
    ids = {ET.parse(path).getroot().findtext("id") for path in metainfos}
    for program, wanted_id in (("talovue", "fr.talora.correction"), ("taloxe", "fr.talora.epreuve"),
                               ("taloedit", "fr.talora.edition")):
        if program in programs and wanted_id not in ids:
            fail(f"{program}: no AppStream metainfo {wanted_id}")
    for path in metainfos:
        releases = [(r.get("version"), r.get("date"))
                    for r in ET.parse(path).getroot().iter("release")]
        if releases != wanted:
            fail(f"{path}: releases {releases}, the changelog has {wanted}")


def check_mime(path):
    """The answer file is no text file (no text editor is offered for it),
    and every text in a language says which."""
    ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    root = ET.parse(path).getroot()
    for mime in root.findall("m:mime-type", ns):
        name = mime.get("type")
        parents = [p.get("type") for p in mime.findall("m:sub-class-of", ns)]
        if any(p.startswith("text/") for p in parents):
            fail(f"{path}: {name} is a subclass of {parents}")
        for word in mime.findall("m:expanded-acronym", ns):
            if word.get(lang) is None:
                fail(f"{path}: {name}: <expanded-acronym> without xml:lang")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the packaging folder")
    parser.add_argument("--man", required=True, help="the configured man pages")
    parser.add_argument("--metainfo", required=True, action="append")
    parser.add_argument("--changelog", required=True)
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("programs", nargs="+", help="NAME=BINARY")
    args = parser.parse_args()

    for item in args.programs:
        name, binary = item.split("=", 1)
        expected = help_options(binary)
        if "--help" not in expected:
            fail(f"{name}: no option read from --help")
        for language in ("en", "fr"):
            page = os.path.join(args.man, language, name + ".1")
            compare(f"{language}/{name}.1", man_options(page), expected)
            renders(page)
        compare(f"completion/{name}",
                completion_options(os.path.join(args.source, "completion", name)), expected)

    with tempfile.TemporaryDirectory() as workdir:
        check_completion(args.source, {p.split("=", 1)[0] for p in args.programs}, workdir)

    check_mime(os.path.join(args.source, "mime", "talora.xml"))
    check_versions(args.changelog, args.version, args.metainfo,
                   {p.split("=", 1)[0] for p in args.programs})

    desktop = os.path.join(args.source, "desktop")
    entries = sorted(os.path.join(desktop, f) for f in os.listdir(desktop))
    out = subprocess.run(["desktop-file-validate", *entries], capture_output=True, text=True)
    if out.returncode != 0 or out.stdout.strip():
        fail("desktop-file-validate: " + out.stdout + out.stderr)
    if shutil.which("appstreamcli"):
        out = subprocess.run(["appstreamcli", "validate", "--no-net", *args.metainfo],
                             capture_output=True, text=True)
        if out.returncode != 0:
            fail("appstreamcli: " + out.stdout + out.stderr)
    else:
        fail("appstreamcli is not installed (scripts/install-deps installs appstream)")

    print(f"{len(failures)} failed" if failures else "tout est en ordre")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
