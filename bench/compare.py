#!/usr/bin/env python3
"""Times KORAX side by side with GNU as for AVR and with the floor program on equivalent sources.

    bench/compare.py [--korax build/korax] [--runs 7] [--lines 60000,240000] [--shared DIR] [--work DIR]

The equivalent sources and the floor program (the least work any two-pass assembler does: read, split
into words, hash every word, twice) come from the shared bench directory (`shared/bench` beside the
repository or one level further up, or --shared); they are run from there, never copied into the
project. Without it, those rows are skipped and said so.

Every command runs once unmeasured and then --runs times; a row gives the median cpu time (user plus
system, from the kernel's accounting of the finished child) and the peak resident memory of one more run
under /usr/bin/time. Below the table: the ratios the project aims at, the growth from the smaller to
the larger source, and the bad-input sources (many labels, macros, #DEFINEs, very long lines), each
beside a plain source of the same size.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_shared(explicit):
    if explicit:
        return explicit if os.path.isfile(os.path.join(explicit, 'equivalent_sources.py')) else None
    for up in ('..', os.path.join('..', '..')):
        d = os.path.normpath(os.path.join(ROOT, up, 'shared', 'bench'))
        if os.path.isfile(os.path.join(d, 'equivalent_sources.py')):
            return d
    return None


def run_once(argv, cwd):
    """Cpu seconds (user + system) and exit code of one run; None when it could not run."""
    try:
        p = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return None
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, p.returncode


def peak_memory(argv, cwd):
    """Peak resident KiB as /usr/bin/time reports it. (A child started from this script would count
    the script's own memory, which it carries until its exec.)"""
    time = '/usr/bin/time'
    if not os.access(time, os.X_OK):
        return None
    out = os.path.join(cwd, 'peak-memory.txt')
    subprocess.call([time, '-f', '%M', '-o', out] + argv, cwd=cwd, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    try:
        with open(out) as f:
            return int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        return None


def measure(argv, cwd, runs):
    first = run_once(argv, cwd)
    if first is None:
        return None
    cpu = [run_once(argv, cwd)[0] for _ in range(runs)]
    return {'cpu': statistics.median(cpu), 'rss': peak_memory(argv, cwd), 'rc': first[1]}


def mib(m):
    return '—' if m is None or m['rss'] is None else '%.1f MiB' % (m['rss'] / 1024)


def fmt_row(name, m):
    if m is None:
        return '| %s | — | — | skipped |' % name
    note = '' if m['rc'] == 0 else 'exit %d' % m['rc']
    return '| %s | %.1f ms | %s | %s |' % (name, m['cpu'] * 1000, mib(m), note)


def ratio(x, y):
    if x is None or y is None or y['cpu'] <= 0:
        return None
    return x['cpu'] / y['cpu']


def fmt_ratio(text, value, goal):
    if value is None:
        return '| %s | — | %s | skipped |' % (text, goal)
    limit = float(goal.split()[-1])
    return '| %s | %.2f | %s | %s |' % (text, value, goal, 'met' if value <= limit else 'not met')


def write(path, lines):
    with open(path, 'w', newline='') as f:
        f.write(''.join(line + '\r\n' for line in lines))


HEADER = ['        PROCESSOR KX16E', '        RADIX DEC']


def bad_input_sources(d):
    """Pairs (name, stress source, plain source): the plain one has the same shape and size with the
    stressed quantity reduced to one (one label, one macro, one #DEFINE, short lines)."""
    pairs = []
    n = 100000
    write(os.path.join(d, 'labels.asm'),
          HEADER + [l for i in range(n) for l in ('L%06d' % i, 'X       SET     L%06d' % i)] + ['        END'])
    write(os.path.join(d, 'labels_plain.asm'),
          HEADER + [l for i in range(n) for l in ('L', 'X       SET     L')] + ['        END'])
    pairs.append(('100 000 labels', 'labels.asm', 'labels_plain.asm'))

    m = 10000
    body = []
    for i in range(m):
        body += ['M%05d  MACRO' % i, 'X       SET     X + 1', '        ENDM']
    write(os.path.join(d, 'macros.asm'),
          HEADER + ['X       SET     0'] + body + ['        M%05d' % i for i in range(m)] + ['        END'])
    plain = ['M       MACRO', 'X       SET     X + 1', '        ENDM']
    for i in range(1, m):
        plain += ['; M%05d MACRO' % i, 'X       SET     X + 1', '; ENDM']
    write(os.path.join(d, 'macros_plain.asm'),
          HEADER + ['X       SET     0'] + plain + ['        M' for _ in range(m)] + ['        END'])
    pairs.append(('10 000 macros', 'macros.asm', 'macros_plain.asm'))

    k, uses = 1000, 60000
    write(os.path.join(d, 'defines.asm'),
          HEADER + ['#define D%04d %d' % (i, i) for i in range(k)] +
          ['X       SET     D%04d + 1' % (i % k) for i in range(uses)] + ['        END'])
    write(os.path.join(d, 'defines_plain.asm'),
          HEADER + ['#define D 1'] + ['; D%04d' % i for i in range(1, k)] +
          ['X       SET     D + 1' for _ in range(uses)] + ['        END'])
    pairs.append(('1 000 #DEFINEs', 'defines.asm', 'defines_plain.asm'))

    long_lines, width = 100, 100000
    statement = 'X       SET     X + 1   ; '
    write(os.path.join(d, 'long.asm'),
          HEADER + ['X       SET     0'] +
          [statement + 'x' * (width - len(statement)) for _ in range(long_lines)] + ['        END'])
    short = 100
    write(os.path.join(d, 'long_plain.asm'),
          HEADER + ['X       SET     0'] +
          [statement + 'x' * (short - len(statement)) for _ in range(long_lines * width // short)] +
          ['        END'])
    pairs.append(('lines of 100 000 characters', 'long.asm', 'long_plain.asm'))
    return pairs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--korax', default=os.path.join(ROOT, 'build', 'korax'))
    ap.add_argument('--runs', type=int, default=7)
    ap.add_argument('--lines', default='60000,240000')
    ap.add_argument('--shared')
    ap.add_argument('--work')
    args = ap.parse_args()
    korax = os.path.abspath(args.korax)
    if not os.access(korax, os.X_OK):
        sys.exit('compare.py: no KORAX program at %s (build it first)' % korax)
    sizes = [int(s) for s in args.lines.split(',') if s]
    shared = find_shared(args.shared)
    avr = shutil.which('avr-as')
    work = args.work or tempfile.mkdtemp(prefix='korax-compare-', dir=os.path.join(ROOT, 'build'))
    os.makedirs(work, exist_ok=True)

    print('KORAX %s, %d runs each, cpu medians (user + system)' % (korax, args.runs))
    if not shared:
        print('shared bench directory not found: the equivalent-source and floor rows are skipped')
    if not avr:
        print('avr-as not installed (Debian package binutils-avr): its rows are skipped')

    floor = None
    if shared:
        floor = os.path.join(work, 'floor')
        cc = shutil.which('cc') or shutil.which('gcc')
        if not cc or subprocess.call([cc, '-O2', '-o', floor, os.path.join(shared, 'floor.c')]) != 0:
            print('the floor program could not be compiled: its rows are skipped')
            floor = None

    results = {}
    if shared:
        for n in sizes:
            d = os.path.join(work, str(n))
            subprocess.check_call([sys.executable, os.path.join(shared, 'equivalent_sources.py'), str(n), d])
            r = {
                'korax': measure([korax, '/q', 'korax.asm'], d, args.runs),
                'korax_bare': measure([korax, '/q', '/l-', '/e-', 'korax.asm'], d, args.runs),
                'avr_list': measure(['avr-as', '-mmcu=atmega128', '-al=avr.lst', '-o', 'avr.o', 'avr.s'], d,
                                    args.runs) if avr else None,
                'avr': measure(['avr-as', '-mmcu=atmega128', '-o', 'avr.o', 'avr.s'], d, args.runs) if avr else None,
                'floor': measure([floor, 'korax.asm'], d, args.runs) if floor else None,
            }
            results[n] = r
            print()
            print('%d lines' % n)
            print()
            print('| command | cpu | peak memory | note |')
            print('|---|---|---|---|')
            print(fmt_row('`korax /q korax.asm` (all default outputs)', r['korax']))
            print(fmt_row('`korax /q /l- /e- korax.asm`', r['korax_bare']))
            print(fmt_row('`avr-as -al` (with a listing)', r['avr_list']))
            print(fmt_row('`avr-as`', r['avr']))
            print(fmt_row('floor', r['floor']))
            print()
            print('| ratio | value | goal | |')
            print('|---|---|---|---|')
            print(fmt_ratio('`korax /q /l- /e-` / `avr-as`', ratio(r['korax_bare'], r['avr']), '≤ 1.5'))
            print(fmt_ratio('`korax /q /l- /e-` / floor', ratio(r['korax_bare'], r['floor']), '≤ 2.5'))
            print(fmt_ratio('`korax /q` / `avr-as -al`', ratio(r['korax'], r['avr_list']), '≤ 0.5'))
            if n <= 60000 and r['korax'] and r['korax']['rss'] is not None:  # the goal is set at 60 000 lines
                print(fmt_ratio('peak memory of `korax /q`, MiB', r['korax']['rss'] / 1024, '≤ 8'))
        if len(sizes) >= 2:
            small, large = sizes[0], sizes[-1]
            print()
            print('growth from %d to %d lines (%.1f × the lines)' % (small, large, large / small))
            print()
            print('| command | growth | goal | |')
            print('|---|---|---|---|')
            goal = '≤ %.1f' % (4.2 * large / small / 4)
            print(fmt_ratio('`korax /q`', ratio(results[large]['korax'], results[small]['korax']), goal))
            print(fmt_ratio('`korax /q /l- /e-`', ratio(results[large]['korax_bare'], results[small]['korax_bare']),
                            goal))

    d = os.path.join(work, 'bad')
    os.makedirs(d, exist_ok=True)
    print()
    print('bad input: `korax /q` on each source beside a plain source of the same size')
    print()
    print('| source | cpu | plain | ratio | peak memory |')
    print('|---|---|---|---|---|')
    for name, stress, plain in bad_input_sources(d):
        s = measure([korax, '/q', stress], d, args.runs)
        p = measure([korax, '/q', plain], d, args.runs)
        note = '' if s['rc'] == 0 and p['rc'] == 0 else ' (exit %d / %d)' % (s['rc'], p['rc'])
        print('| %s%s | %.1f ms | %.1f ms | %.2f | %s |' %
              (name, note, s['cpu'] * 1000, p['cpu'] * 1000, ratio(s, p), mib(s)))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
