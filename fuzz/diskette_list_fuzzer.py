#!/usr/bin/env python3
"""The diskette-set builder's file list (tools/diskettes/make-diskettes) over
any list text, driven in this process: the list is read, its files prepared
(the compressor stood in by a copy), packed on diskettes and the installation
script written, as the builder does; a list it cannot take must end in its
own error (a French message), never in another exception. The script is then
read back with the installer's rules written again here: "\\r\\n" lines before
a Ctrl-Z, a directive's first five bytes, "[DISK n]" naming the diskette by
its seventh byte, a file entry "[@]\\NAME TARGET" split at its first blank.
It must give back every file of the list in order, on its diskette, into a
folder made before it, the folders parents first, the space and the progress
the builder worked out, the group and its items.

Run like a libFuzzer target: FILES and FOLDERS of inputs, -runs=N (each file
N times, no fuzzing), -max_total_time=S, -artifact_prefix=P, -dict=FILE; the
first folder grows with the inputs that reach new lines of the builder. A
finding is written to P crash-SHA1 and the exit status is 1.
"""

import hashlib
import importlib.machinery
import importlib.util
import os
import random
import shutil
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDER = os.path.join(HERE, "..", "tools", "diskettes", "make-diskettes")


def load_builder():
    loader = importlib.machinery.SourceFileLoader("make_diskettes", BUILDER)
    spec = importlib.util.spec_from_loader("make_diskettes", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


md = load_builder()
md.mscompress = lambda data, work: data  # no compressor here: the bytes as they are


class CheckFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise CheckFailed(what)


def make_sandbox():
    top = tempfile.mkdtemp(prefix="talora-diskette-fuzz-")
    samples = os.path.join(top, "classe")
    os.makedirs(os.path.join(samples, "SOUS"))
    files = {
        "LISEZMOI.TXT": b"Lisez-moi\r\n",
        "classe/GEO.QCM": b"Q" * 1380,
        "classe/GEO.BAR": b"1&0~-1#-0.5\r\n",
        "classe/ALICE.REP": b"Alice\r\nGEO.QCM\r\n" * 3,
        "classe/B.REP": b"Bruno",  # under 16 bytes: always plain
        "classe/VIDE.REP": b"",
        "classe/G\u00e9o grande.QCM": b"G" * 40,
        "classe/SOUS/X.TXT": b"x" * 20,
        "TALOVUE": b"\x7fELF" + b"v" * 100,
    }
    for name, data in files.items():
        with open(os.path.join(top, name), "wb") as h:
            h.write(data)
    return top


SANDBOX = make_sandbox()
SUBSTITUTIONS = {"talovue": os.path.join(SANDBOX, "TALOVUE"),
                 "samples": os.path.join(SANDBOX, "classe"), "here": SANDBOX}


def build(list_bytes, work):
    """What the builder makes of a list: (entries, folders, groups, items,
    required, script), or None when it refuses the list with its own error."""
    path = os.path.join(work, "files.list")
    with open(path, "wb") as h:
        h.write(list_bytes)
    try:
        entries, folders, groups, items = md.read_file_list(path, SUBSTITUTIONS)
        for text in groups + items:
            md.check_script_text(text, "nom de groupe ou d'item")
        md.prepare(entries, work)
        fixed = {"TALOSET": b"MZ" * 100, "TALOSET.SUM": b"", "INSTALLE": b"#!/bin/sh\n",
                 "DISK.1": md.label(1)}
        names = {n.upper() for n in fixed} | {f"DISK.{n}" for n in range(2, md.MAX_DISKETTES + 1)}
        for entry in entries:
            if entry.name.upper() in names:
                md.fail(f"deux fichiers porteraient le nom « {entry.name} »")
            names.add(entry.name.upper())
        all_folders = md.folders_of(entries, folders)
        required = md.required_space(entries, all_folders)
        capacity = md.parse_capacity("360K")
        reserve = 0
        while True:
            sizes = [reserve] + [len(d) for d in fixed.values()]
            md.pack(entries, sizes, capacity)
            script = md.write_script(entries, all_folders, groups, items, required)
            if md.on_diskette(len(script)) <= md.on_diskette(reserve):
                break
            reserve = len(script)
    except md.BuildError as error:
        check(str(error).strip() != "", "an error without a message")
        return None
    return entries, all_folders, groups, items, required, script


def read_script(script):
    """The directives of a script as the installer reads them."""
    check(script.endswith(b"\x1a"), "the script ends with Ctrl-Z")
    text = script[:-1]
    check(b"\x1a" not in text, "no Ctrl-Z inside the script")
    check(text.endswith(b"\r\n"), "the last line ends with CR LF")
    lines = text[:-2].split(b"\r\n")
    for line in lines:
        check(b"\r" not in line and b"\n" not in line, "a line end inside a line")
        check(len(line) <= 255, "a line the installer would cut")
    out, i = [], 0
    while i < len(lines):
        key = lines[i][:5]
        if key in (b"[LIBR", b"[REPE", b"[FICH", b"[PROG", b"[GROU", b"[ITEM"):
            check(i + 1 < len(lines), "a directive without its line")
            out.append((key, lines[i + 1]))
            i += 2
        elif key == b"[DISK":
            out.append((key, lines[i]))
            i += 1
        else:
            raise CheckFailed(f"a line the installer does not know: {lines[i]!r}")
    return out


def folder_key(path):
    """A folder as the drive map finds it: empty names between backslashes
    skipped, letters in either case."""
    return b"\\".join(p for p in path.upper().split(b"\\") if p)


def check_script(built):
    entries, folders, groups, items, required, script = built
    directives = read_script(script)
    disk, files, made, progress, made_groups, made_items = 1, [], [], [], [], []
    for key, line in directives:
        if key == b"[LIBR":
            check(int(line) == required, "the space to check is the builder's")
        elif key == b"[DISK":
            check(len(line) >= 7 and line[6:7].isdigit(), "a diskette named by its 7th byte")
            number = int(line[6:7])
            check(number > disk, "diskettes in increasing order")
            disk = number
        elif key == b"[REPE":
            parent = folder_key(line.rsplit(b"\\", 1)[0])
            check(parent == b"" or parent in (folder_key(f) for f in made),
                  "a folder made after its parent")
            made.append(line)
        elif key == b"[FICH":
            plain = line.startswith(b"@")
            start = 2 if plain else 1
            check(line[start - 1:start] == b"\\", "the ignored byte is the backslash")
            space = line.find(b" ")
            check(space > start and space + 1 < len(line), "a source and a target")
            name, target = line[start:space], line[space + 1:]
            folder = folder_key(target.rsplit(b"\\", 1)[0])
            check(folder == b"" or folder in (folder_key(f) for f in made),
                  "a file copied into a folder made before it")
            files.append((name, target, plain, disk))
        elif key == b"[PROG":
            progress.append(int(line))
        elif key == b"[GROU":
            made_groups.append(line)
        elif key == b"[ITEM":
            check(made_groups, "an item after its group")
            made_items.append(line)
    want = [(md.ansi(e.name, "nom"), md.ansi(e.target, "cible"), e.plain, e.disk)
            for e in entries]
    check(files == want, "every file of the list, in order, on its diskette")
    check(made == [md.ansi(f, "dossier") for f in folders], "the folders of the list")
    check(progress == sorted(progress) and all(0 <= p <= 100 for p in progress),
          "progress rises within 0 to 100")
    check(not entries or progress[-1:] == [100], "progress ends at 100")
    check(made_groups == [md.ansi(g, "groupe") for g in groups], "the groups")
    check(made_items == [md.ansi(i, "item") for g in groups for i in items], "the items")


def one_input(data):
    work = tempfile.mkdtemp(prefix="run-", dir=SANDBOX)
    try:
        built = build(data, work)
        if built is not None:
            check_script(built)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Coverage: the builder's lines reached, for the corpus to grow on.
covered = set()


def tracer(frame, event, arg):
    if frame.f_code.co_filename != BUILDER:
        return None
    if event == "line":
        covered.add(frame.f_lineno)
    return tracer


def run_traced(data):
    before = len(covered)
    sys.settrace(tracer)
    try:
        one_input(data)
    finally:
        sys.settrace(None)
    return len(covered) > before


def mutate(data, corpus, tokens, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.randrange(7)
        at = rng.randint(0, len(data))
        if choice == 0 and data:
            del data[min(at, len(data) - 1)]
        elif choice == 1:
            data[at:at] = bytes([rng.randrange(256)])
        elif choice == 2 and tokens:
            data[at:at] = rng.choice(tokens)
        elif choice == 3 and corpus:
            other = rng.choice(corpus)
            start = rng.randint(0, len(other))
            data[at:at] = other[start:start + rng.randint(1, 80)]
        elif choice == 4 and data:
            data[min(at, len(data) - 1)] ^= 1 << rng.randrange(8)
        elif choice == 5:
            lines = bytes(data).split(b"\n")
            rng.shuffle(lines)
            data = bytearray(b"\n".join(lines))
        else:
            data[at:at] = b"\n"
    return bytes(data[:4096])


def read_dict(path):
    tokens = []
    with open(path, "rb") as h:
        for raw in h:
            line = raw.strip()
            if line.startswith(b'"') and line.endswith(b'"'):
                tokens.append(line[1:-1].decode("unicode_escape").encode("latin-1"))
    return tokens


def main(argv):
    flags, paths = {}, []
    for a in argv:
        if a.startswith("-") and "=" in a:
            key, _, value = a[1:].partition("=")
            flags[key] = value
        else:
            paths.append(a)
    prefix = flags.get("artifact_prefix", "./")
    runs = int(flags["runs"]) if "runs" in flags else None
    seconds = float(flags.get("max_total_time", "0"))
    tokens = read_dict(flags["dict"]) if "dict" in flags else []

    def finding(data, error):
        name = prefix + "crash-" + hashlib.sha1(data).hexdigest()
        with open(name, "wb") as h:
            h.write(data)
        print("".join(traceback.format_exception(error)), file=sys.stderr)
        print(f"==ERROR: diskette_list: {error!r}\nTest unit written to {name}", file=sys.stderr)
        return 1

    files = []
    for p in paths:
        if os.path.isdir(p):
            files += [os.path.join(p, n) for n in sorted(os.listdir(p))]
        else:
            files.append(p)
    corpus = []
    executed = 0
    for f in files:
        with open(f, "rb") as h:
            data = h.read()
        for _ in range(runs or 1):
            try:
                run_traced(data)
            except Exception as error:  # noqa: BLE001 - any other exception is a finding
                return finding(data, error)
            executed += 1
        corpus.append(data)
    if runs is not None or seconds <= 0:
        print(f"Executed {executed} inputs\nstat::number_of_executed_units: {executed}")
        return 0
    grow = next((p for p in paths if os.path.isdir(p)), None)
    rng = random.Random(int(flags.get("seed", "0")) or None)
    deadline = time.monotonic() + seconds
    corpus = corpus or [b"file {samples}/GEO.QCM \\TALORA\\GEO.QCM\n"]
    while time.monotonic() < deadline:
        data = mutate(rng.choice(corpus), corpus, tokens, rng)
        try:
            new = run_traced(data)
        except Exception as error:  # noqa: BLE001
            return finding(data, error)
        executed += 1
        if new:
            corpus.append(data)
            print(f"#{executed}\tNEW    cov: {len(covered)} corp: {len(corpus)}", flush=True)
            if grow:
                with open(os.path.join(grow, hashlib.sha1(data).hexdigest()), "wb") as h:
                    h.write(data)
    print(f"#{executed}\tDONE   cov: {len(covered)} corp: {len(corpus)}")
    print(f"stat::number_of_executed_units: {executed}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    finally:
        shutil.rmtree(SANDBOX, ignore_errors=True)
