#!/usr/bin/env python3
"""Multi-object programs for the differential oracle: random splits of code and data over
several objects with EXTERN and GLOBAL, linked by brexlo wherever it places them; then one
absolute source made from the same statements (each code section under ORG at the address
the map gives it, every data label an EQU of its map address) must assemble to the same
hex file.

usage: generate.py KORAX BREXLO [SEED...]   (exit 0 all equal, 1 a difference)
"""
import os
import random
import re
import subprocess
import sys
import tempfile

# Per core: the device, and statement templates. {c} names a code label of any object,
# {d} a data label, {l} a label of the same section (for relative branches).
CORES = {
    "KX12": ["\tMOVWF {d}", "\tCLRF {d}", "\tBSF {d},1", "\tMOVLW LOW {c}", "\tMOVLW {d}", "\tGOTO {c}",
             "\tBANKSEL {d}", "\tPAGESEL {c}", "\tRETLW HIGH {c}", "\tTRIS 6", "\tNOP"],
    "KX14": ["\tMOVWF {d}", "\tMOVF {d},W", "\tBCF {d},3", "\tCALL {c}", "\tGOTO {c}", "\tBANKSEL {d}",
             "\tBANKISEL {d}", "\tPAGESEL {c}", "\tPAGESELW {c}", "\tMOVLW LOW {c}", "\tMOVLW HIGH {c}",
             "\tLCALL {c}", "\tLGOTO {c}", "\tDW {c}", "\tDW {d}+1", "\tADDLW {d}", "\tNOP"],
    "KX16": ["\tMOVWF {d}", "\tMOVFP {d}, {d}", "\tMOVPF {d}, {d}", "\tBSF {d},4", "\tCALL {c}", "\tGOTO {c}",
             "\tLCALL {c}", "\tPAGESEL {c}", "\tPAGESELW {c}", "\tBANKSEL {d}", "\tBANKISEL {d}", "\tMOVLB HIGH {d}",
             "\tMOVLR HIGH {d}", "\tMOVLW LOW {c}", "\tMOVLW HIGH {c}", "\tDW {c}", "\tNOP"],
    "KX16E": ["\tMOVWF {d}", "\tMOVF {d},W", "\tBSF {d},2", "\tCALL {c}", "\tGOTO {c}", "\tBANKSEL {d}",
              "\tMOVLW LOW {c}", "\tMOVLW HIGH {c}", "\tMOVLW UPPER {c}", "\tLFSR 1, {d}", "\tMOVFF {d}, {d}",
              "\tBRA {l}", "\tRCALL {l}", "\tBZ {l}", "\tMOVLB HIGH {d}", "\tDW {c}", "\tNOP"],
}
RESERVED = re.compile(r"^\s*(EXTERN|GLOBAL)\b", re.I)


def run(args, cwd):
    env = dict(os.environ, SOURCE_DATE_EPOCH="946684800")
    return subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def program(rng, device):
    """Objects as lists of lines: (code labels, data labels, per object: sections)."""
    objects = rng.randint(2, 4)
    code = [[f"c{o}_{k}" for k in range(rng.randint(1, 3))] for o in range(objects)]
    data = [[f"d{o}_{k}" for k in range(rng.randint(1, 3))] for o in range(objects)]
    all_code = [c for cs in code for c in cs]
    all_data = [d for ds in data for d in ds]
    sources = []
    for o in range(objects):
        lines = [f"\tPROCESSOR {device}"]
        others_code = [c for c in all_code if c not in code[o]]
        others_data = [d for d in all_data if d not in data[o]]
        if others_code or others_data:
            lines.append("\tEXTERN " + ", ".join(others_code + others_data))
        lines.append("\tGLOBAL " + ", ".join(code[o] + data[o]))
        lines.append(f"v{o}\tUDATA")
        for d in data[o]:
            lines.append(f"{d}\tRES {rng.randint(1, 4)}")
        labels = code[o]
        for s, label in enumerate(labels):
            lines.append(f"s{o}_{s}\tCODE")
            lines.append(label)
            for k in range(rng.randint(2, 8)):
                lines.append(f"{label}_{k}")
                template = rng.choice(CORES[device])
                lines.append(template.format(c=rng.choice(all_code), d=rng.choice(all_data),
                                             l=f"{label}_{rng.randint(0, k)}"))
            lines.append("\tNOP")
        lines.append("\tEND")
        sources.append(lines)
    return sources


def map_symbols(text):
    """Symbol values from the map's "Symbols by name" table."""
    values = {}
    inside = False
    for line in text.splitlines():
        if line.startswith("Symbols by"):
            inside = line.startswith("Symbols by name")
            continue
        fields = line.split()
        if inside and len(fields) >= 4 and fields[1].startswith("0x"):
            values[fields[0]] = int(fields[1], 16)
    return values


def absolute_source(device, sources, values):
    """One source: the data labels as EQUs, each code section under ORG at its address."""
    out = [f"\tPROCESSOR {device}"]
    for name, value in sorted(values.items()):
        if name.startswith("d") and "_" in name:
            out.append(f"{name}\tEQU 0x{value:X}")
    for lines in sources:
        in_data = False
        for line in lines[1:]:
            if RESERVED.match(line) or line.strip() == "END":
                continue
            m = re.match(r"^(\w+)\t(UDATA|CODE)\b", line)
            if m:
                in_data = m.group(2) == "UDATA"
                continue
            if in_data:
                continue
            if re.match(r"^c\d+_\d+$", line):
                out.append(f"\tORG 0x{values[line]:X}")
            out.append(line)
    out.append("\tEND")
    return "\n".join(out) + "\n"


def check(korax, brexlo, seed, work):
    rng = random.Random(seed)
    device = rng.choice(sorted(CORES))
    sources = program(rng, device)
    names = []
    for o, lines in enumerate(sources):
        name = f"o{o}.asm"
        with open(os.path.join(work, name), "w") as f:
            f.write("\n".join(lines) + "\n")
        r = run([korax, "/q", "/o", name], work)
        if r.returncode != 0:
            return f"seed {seed}: {name} does not assemble: {r.stdout.decode(errors='replace')[-400:]}"
        names.append(f"o{o}.O")
    r = run([brexlo, "-q", "-w2", "-olinked.HEX"] + names, work)
    if r.returncode != 0:
        return f"seed {seed}: link fails: {r.stderr.decode(errors='replace')[-400:]}"
    values = map_symbols(open(os.path.join(work, "linked.MAP")).read())
    with open(os.path.join(work, "whole.asm"), "w") as f:
        f.write(absolute_source(device, sources, values))
    r = run([korax, "/q", "/w2", "whole.asm"], work)
    if r.returncode != 0:
        return f"seed {seed}: the absolute version does not assemble: {r.stdout.decode(errors='replace')[-400:]}"
    want = open(os.path.join(work, "whole.HEX"), "rb").read()
    got = open(os.path.join(work, "linked.HEX"), "rb").read()
    return None if want == got else f"seed {seed} ({device}): hex files differ (kept in {work})"


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    korax, brexlo = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    seeds = [int(s) for s in argv[3:]] or list(range(1, 61))
    bad = 0
    for seed in seeds:
        work = tempfile.mkdtemp(prefix="brexlo-gen-")
        problem = check(korax, brexlo, seed, work)
        if problem:
            bad += 1
            print(problem)
        else:
            subprocess.run(["rm", "-rf", work])
    print(f"{len(seeds)} generated programs, {bad} different")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
