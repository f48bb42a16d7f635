#!/usr/bin/env python3
"""Times the linker beside the assembler on a generated program of many objects.

Each object (enhanced 16-bit core, KX16E) has a code section and a data section, calls the
next object's routine, refers to its data through BANKSEL, access and banked operands,
LFSR, MOVFF and LOW/HIGH literals, and branches within itself, so that every line carries
about one relocation. The table gives the median cpu time (user + system) of assembling
all objects with `korax /o` (one process each, summed) and of one `brexlo` run over them.

usage: python3 bench/link_bench.py [--objects 200] [--lines 300] [--runs 5]
       [--korax build/korax] [--brexlo build/brexlo]
"""
import argparse
import os
import resource
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def source(index, objects, lines):
    nxt = (index + 1) % objects
    out = [f"; object {index} of {objects}", "\tPROCESSOR KX16E",
           f"\tEXTERN r{nxt}, v{nxt}", f"\tGLOBAL r{index}, v{index}",
           f"d{index}\tUDATA", f"v{index}\tRES 4",
           f"c{index}\tCODE", f"r{index}"]
    body = [
        "\tMOVLW LOW v{n}", "\tMOVWF v{i}", "\tBANKSEL v{n}", "\tMOVF v{n},W", "\tCALL r{n}",
        "\tLFSR 0, v{n}", "\tMOVFF v{i}, v{n}", "\tMOVLW HIGH r{n}", "\tRCALL l{i}_{k}", "\tBRA l{i}_{k}",
    ]
    k = 0
    while len(out) < lines - 3:
        out.append(f"l{index}_{k}")
        for b in body:
            out.append(b.format(i=index, n=nxt, k=k + 1))
        k += 1
    out.append(f"l{index}_{k}\tRETURN")
    out.append("\tEND")
    return "\n".join(out) + "\n"


def cpu_of(argv, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')[-500:]}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objects", type=int, default=200)
    ap.add_argument("--lines", type=int, default=300)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--korax", default=os.path.join(ROOT, "build", "korax"))
    ap.add_argument("--brexlo", default=os.path.join(ROOT, "build", "brexlo"))
    args = ap.parse_args()
    korax, brexlo = os.path.abspath(args.korax), os.path.abspath(args.brexlo)
    with tempfile.TemporaryDirectory() as work:
        names = []
        for i in range(args.objects):
            name = f"o{i}.asm"
            with open(os.path.join(work, name), "w") as f:
                f.write(source(i, args.objects, args.lines))
            names.append(name)
        objects = [n[:-4] + ".O" for n in names]
        # Four banks of data beyond the default one, for the objects' variables.
        with open(os.path.join(work, "bench.place"), "w") as f:
            for bank in range(1, 5):
                f.write(f"region bank{bank} data 0x{bank:X}00-0x{bank:X}FF\n")
        assemble, link = [], []
        for run in range(args.runs + 1):
            total = sum(cpu_of([korax, "/q", "/o", "/l-", "/e-", n], work) for n in names)
            linked = cpu_of([brexlo, "-q", "--place=bench.place"] + objects, work)
            if run > 0:  # the first run only warms the caches
                assemble.append(total)
                link.append(linked)
        size = sum(os.path.getsize(os.path.join(work, o)) for o in objects)
    a, l = median(assemble), median(link)
    print(f"{args.objects} objects x {args.lines} lines, {size // 1024} KiB of objects, median of {args.runs}")
    print(f"| assemble all (korax /o, one process each) | {a * 1000:.0f} ms |")
    print(f"| link (brexlo, hex + debug file + map) | {l * 1000:.0f} ms |")
    print(f"| link / assemble | {l / a:.2f} |")


if __name__ == "__main__":
    main()
