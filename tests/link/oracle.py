#!/usr/bin/env python3
"""The differential oracle of the linker: for every source that assembles without errors
both as a program and as an object file, linking the object gives the same hex file as
assembling the program, in every hex format.

A source without any ORG or section directive gets an "ORG 0" after its processor line
(a no-op for the program, an absolute section for the object). Sources that one of the
two modes rejects are skipped, and so are those whose two modes differ on purpose (LCALL
and LGOTO, RES in code, PAGESELW on the enhanced core, DE, CODE_PACK: see the README).

usage: oracle.py KORAX BREXLO SOURCE_DIR...   (exit 0 all equal, 1 a difference, 77 none ran)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FORMATS = ["INHX32", "INHX8M", "INHX8S", "INHX16", "S1", "ASCII"]
HEX_EXTENSIONS = (".HEX", ".HXL", ".HXH", ".ASC", ".S19", ".hex")
SECTION_WORDS = re.compile(r"^\s*(\w+\s+)?(ORG|CODE|CODE_PACK|IDATA|IDATA_ACS|UDATA|UDATA_ACS|UDATA_OVR|UDATA_SHR|ACCESS_OVR)\b", re.I | re.M)
PROCESSOR_LINE = re.compile(r"^\s+(PROCESSOR|LIST)\b.*$", re.I | re.M)
# Where the two modes differ by design.
DIFFERENT = re.compile(r"\b(LCALL|LGOTO|PAGESELW|DE|CODE_PACK)\b", re.I)
RES_IN_CODE = re.compile(r"^\s*(\w+\s+)?RES\b", re.I | re.M)


def run(args, cwd):
    env = dict(os.environ, SOURCE_DATE_EPOCH="946684800")
    return subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def hex_files(directory):
    return sorted(f for f in os.listdir(directory) if f.endswith(HEX_EXTENSIONS))


def prepare(source, directory):
    """Copies the source's directory contents; returns the variant's name or None."""
    text = open(source, encoding="latin-1").read()
    if DIFFERENT.search(text) or RES_IN_CODE.search(text):
        return None
    if not SECTION_WORDS.search(text):
        match = PROCESSOR_LINE.search(text)
        if not match:
            return None
        text = text[: match.end()] + "\n\tORG\t0" + text[match.end():]
    for name in os.listdir(os.path.dirname(source)):
        if name.lower().endswith((".inc", ".h")):
            shutil.copy(os.path.join(os.path.dirname(source), name), directory)
    name = "oracle.asm"
    with open(os.path.join(directory, name), "w", encoding="latin-1") as out:
        out.write(text)
    return name


def check(korax, brexlo, source, work):
    absolute = os.path.join(work, "absolute")
    linked = os.path.join(work, "linked")
    os.makedirs(absolute)
    os.makedirs(linked)
    name = prepare(source, absolute)
    if name is None:
        return "skipped"
    for entry in os.listdir(absolute):
        shutil.copy(os.path.join(absolute, entry), linked)
    if run([korax, "/q", name], absolute).returncode != 0:
        return "skipped"
    if run([korax, "/q", "/o", name], linked).returncode != 0:
        return "skipped"
    failures = []
    for fmt in FORMATS:
        a_dir = os.path.join(work, "a_" + fmt)
        l_dir = os.path.join(work, "l_" + fmt)
        shutil.copytree(absolute, a_dir)
        os.makedirs(l_dir)
        shutil.copy(os.path.join(linked, "oracle.O"), l_dir)
        for f in hex_files(a_dir):
            os.remove(os.path.join(a_dir, f))
        a = run([korax, "/q", "/a" + fmt, name], a_dir)
        if a.returncode != 0:
            failures.append(f"{fmt}: absolute assembly failed")
            continue
        l = run([brexlo, "-q", "-a" + fmt, "oracle.O"], l_dir)
        if l.returncode != 0:
            failures.append(f"{fmt}: link failed: {l.stderr.decode(errors='replace').strip()}")
            continue
        want, got = hex_files(a_dir), hex_files(l_dir)
        if want != got:
            failures.append(f"{fmt}: hex files {want} against {got}")
            continue
        for f in want:
            if open(os.path.join(a_dir, f), "rb").read() != open(os.path.join(l_dir, f), "rb").read():
                failures.append(f"{fmt}: {f} differs")
    return failures or "equal"


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    korax, brexlo = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    sources = []
    for directory in argv[3:]:
        sources += sorted(os.path.join(directory, f) for f in os.listdir(directory) if f.endswith(".asm"))
    compared = 0
    bad = 0
    for source in sources:
        with tempfile.TemporaryDirectory() as work:
            result = check(korax, brexlo, source, work)
        if result == "skipped":
            continue
        compared += 1
        if result != "equal":
            bad += 1
            print(f"{source}:")
            for line in result:
                print("   ", line)
    print(f"{compared} sources compared in {len(FORMATS)} formats, {bad} different")
    if compared == 0:
        return 77
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
