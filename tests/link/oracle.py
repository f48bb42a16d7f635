#!/usr/bin/env python3
"""The differential oracle of the linker: for every source that assembles without errors
both as a program and as an object file, linking the object gives the same hex file as
assembling the program, in every hex format.

A source without any ORG or section directive gets an "ORG 0" after its processor line
(a no-op for the program, an absolute section for the object). The statements whose two
modes differ on purpose (LCALL and LGOTO, RES, PAGESELW, DE, CODE_PACK: see the README)
are left out of both. Sources that one of the two modes rejects are skipped. Then the
sources whose ORGs name plain numbers are linked once more with each ORG turned into a
relocatable CODE section that a placement file puts at that address (INHX32 compared).

usage: oracle.py [-v] KORAX BREXLO SOURCE_DIR...   (exit 0 all equal, 1 a difference, 77 none ran)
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
# Where the two modes differ by design: such statements are left out of the variant (a
# label on one stays, alone on its line).
DIFFERENT = re.compile(r"^(\S*)([ \t]+)(LCALL|LGOTO|PAGESELW|DE|CODE_PACK|RES)\b.*$", re.I | re.M)


def run(args, cwd):
    env = dict(os.environ, SOURCE_DATE_EPOCH="946684800")
    return subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def hex_files(directory):
    return sorted(f for f in os.listdir(directory) if f.endswith(HEX_EXTENSIONS))


def korax_args(text):
    """The switches a golden source names on its first line, without a hex format."""
    first = text.split("\n", 1)[0]
    if not first.startswith("; korax-args:"):
        return []
    return [a for a in first.split(":", 1)[1].split() if not a.lower().startswith("/a")]


def prepare(source, directory, verbose):
    """Copies the source with the include files beside it; returns the variant's name or None."""
    text = open(source, encoding="latin-1").read()
    text = DIFFERENT.sub(lambda m: m.group(1), text)
    if not SECTION_WORDS.search(text):
        match = PROCESSOR_LINE.search(text)
        if match:
            text = text[: match.end()] + "\n\tORG\t0" + text[match.end():]
        elif any(a.lower().startswith("/p") for a in korax_args(text)):
            first_end = text.index("\n") + 1 if "\n" in text else len(text)
            text = text[:first_end] + "\tORG\t0\n" + text[first_end:]
        else:
            if verbose:
                print(f"{source}: skipped, no device", file=sys.stderr)
            return None
    for name in os.listdir(os.path.dirname(source)):
        if name.lower().endswith((".inc", ".h")):
            shutil.copy(os.path.join(os.path.dirname(source), name), directory)
    name = "oracle.asm"
    with open(os.path.join(directory, name), "w", encoding="latin-1") as out:
        out.write(text)
    return name


def move_hex(source_dir, target_dir):
    os.makedirs(target_dir)
    for f in hex_files(source_dir):
        shutil.move(os.path.join(source_dir, f), os.path.join(target_dir, f))


def check(korax, brexlo, source, work, verbose):
    """Both modes run in one directory, so that the names the outputs hold agree."""
    here = os.path.join(work, "src")
    os.makedirs(here)
    name = prepare(source, here, verbose)
    if name is None:
        return "skipped"
    args = korax_args(open(os.path.join(here, name), encoding="latin-1").read())
    refused = set()  # formats that cannot hold the program's addresses
    for fmt in FORMATS:
        a = run([korax, "/q"] + args + ["/a" + fmt, name], here)
        if a.returncode != 0:
            if fmt != "INHX32":
                refused.add(fmt)
                continue
            if verbose:
                print(f"{source}: skipped, absolute assembly fails", file=sys.stderr)
            return "skipped"
        move_hex(here, os.path.join(work, "a_" + fmt))
    o = run([korax, "/q"] + args + ["/o", name], here)
    if o.returncode != 0:
        if verbose:
            print(f"{source}: skipped, object assembly fails: {o.stdout.decode(errors='replace')[-300:]}", file=sys.stderr)
        return "skipped"
    failures = []
    for fmt in FORMATS:
        l = run([brexlo, "-q", "-a" + fmt, "oracle.O"], here)
        if fmt in refused:
            if l.returncode == 0 or hex_files(here):
                failures.append(f"{fmt}: the assembler refuses the format, the linker does not")
            continue
        if l.returncode != 0:
            failures.append(f"{fmt}: link failed: {l.stderr.decode(errors='replace').strip()}")
            continue
        a_dir, l_dir = os.path.join(work, "a_" + fmt), os.path.join(work, "l_" + fmt)
        move_hex(here, l_dir)
        want, got = hex_files(a_dir), hex_files(l_dir)
        if want != got:
            failures.append(f"{fmt}: hex files {want} against {got}")
            continue
        for f in want:
            if open(os.path.join(a_dir, f), "rb").read() != open(os.path.join(l_dir, f), "rb").read():
                failures.append(f"{fmt}: {f} differs")
    failures += relocatable_at_fixed_addresses(korax, brexlo, args, name, here, work, verbose, source)
    return failures or "equal"


ORG_LINE = re.compile(r"^(\S*)[ \t]+ORG[ \t]+(\S+)[ \t]*(;.*)?$", re.I | re.M)


def relocatable_at_fixed_addresses(korax, brexlo, args, name, here, work, verbose, source):
    """The same source with each ORG made a relocatable CODE section that the placement
    file puts at the ORG's address: the INHX32 file must not change."""
    text = open(os.path.join(here, name), encoding="latin-1").read()
    orgs = ORG_LINE.findall(text)
    if not orgs or any(not re.fullmatch(r"0|0[xX][0-9A-Fa-f]+", value) for _, value, _ in orgs):
        return []
    place = []
    counter = [0]

    def section(m):
        k = counter[0]
        counter[0] += 1
        place.append(f"place oracle_s{k} at {m.group(2)}")
        return f"oracle_s{k}\tCODE" + (f"\n{m.group(1)}" if m.group(1) else "")

    variant = ORG_LINE.sub(section, text)
    with open(os.path.join(here, "placed.asm"), "w", encoding="latin-1") as out:
        out.write(variant)
    with open(os.path.join(here, "placed.place"), "w") as out:
        out.write("\n".join(place) + "\n")
    if run([korax, "/q"] + args + ["/o", "placed.asm"], here).returncode != 0:
        if verbose:
            print(f"{source}: relocatable variant does not assemble", file=sys.stderr)
        return []  # e.g. a label on the ORG line that the section then cannot take
    l = run([brexlo, "-q", "-aINHX32", "--place=placed.place", "placed.O"], here)
    if l.returncode != 0:
        message = l.stderr.decode(errors="replace")
        if "region" in message:  # an address no code region holds (configuration words)
            if verbose:
                print(f"{source}: relocatable variant skipped: {message.strip()[:200]}", file=sys.stderr)
            return []
        return [f"relocatable sections at fixed addresses: link failed: {message.strip()}"]
    want = open(os.path.join(work, "a_INHX32", hex_files(os.path.join(work, "a_INHX32"))[0]), "rb").read()
    got = open(os.path.join(here, "placed.HEX"), "rb").read()
    if verbose:
        print(f"{source}: also compared with {len(place)} relocatable sections at fixed addresses", file=sys.stderr)
    return [] if want == got else ["relocatable sections at fixed addresses: placed.HEX differs"]


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    verbose = "-v" in argv
    argv = [a for a in argv if a != "-v"]
    korax, brexlo = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    sources = []
    for directory in argv[3:]:
        if os.path.isdir(directory):
            sources += sorted(os.path.join(directory, f) for f in os.listdir(directory) if f.endswith(".asm"))
    compared = 0
    bad = 0
    for source in sources:
        with tempfile.TemporaryDirectory() as work:
            result = check(korax, brexlo, source, work, verbose)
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
