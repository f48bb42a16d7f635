#!/usr/bin/env python3
"""Times KORAX side by side with GNU as for AVR and with the floor program on equivalent sources.

    bench/compare.py [--korax build/korax] [--runs 7] [--lines 60000,240000] [--shared DIR] [--work DIR]
                     [--readme bench/README.md]

The equivalent sources and the floor program (the least work any two-pass assembler does: read, split
into words, hash every word, twice) come from the shared bench directory (`shared/bench` beside the
repository or one level further up, --shared, or the environment variable KORAX_BENCH_SHARED); they are
run from there, never copied into the project. Without it, those rows are skipped and said so.

Every command runs once unmeasured and then --runs times; a row gives the median cpu time (user plus
system, from the kernel's accounting of the finished child) and the peak resident memory of one more run
under /usr/bin/time. Below the table: the ratios the project aims at, the growth from the smaller to
the larger source and the marginal cost of a line (the difference between the two sizes per added
line, beside the floor's), the real-shaped sources of bench/shapes.py (include files, macro calls,
#DEFINEs, an enhanced-core mix) and object mode per line against the plain source, and the bad-input
sources (many labels, macros, #DEFINEs, very long lines), each beside a plain source of the same size.
With --readme the tables replace the figures section of that file, headed by the date and the machine.
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

import shapes

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_shared(explicit):
    explicit = explicit or os.environ.get('KORAX_BENCH_SHARED')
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


OUT = []


def say(line=''):
    """Prints a line of the report and keeps it for --readme."""
    print(line)
    OUT.append(line)


def machine():
    model = ''
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    model = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    return '%d CPUs (`nproc`)%s, %s %s' % (os.cpu_count() or 0, ', ' + model if model else '',
                                           platform.system(), platform.release())


def write_readme(path, header):
    begin, end = '<!-- figures: written by bench/compare.py --readme -->', '<!-- end of figures -->'
    try:
        with open(path) as f:
            text = f.read()
    except OSError as e:
        print('compare.py: %s not written: %s' % (path, e))
        return
    block = begin + '\n\n' + header + '\n\n' + '\n'.join(OUT).strip() + '\n\n' + end
    if begin in text and end in text:
        text = text[:text.index(begin)] + block + text[text.index(end) + len(end):]
    else:
        text = text.rstrip() + '\n\n## Latest figures\n\n' + block + '\n'
    with open(path, 'w') as f:
        f.write(text)
    print('figures written into %s' % path)


def per_line(m, lines):
    return None if m is None else m['cpu'] / lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--korax', default=os.path.join(ROOT, 'build', 'korax'))
    ap.add_argument('--runs', type=int, default=7)
    ap.add_argument('--lines', default='60000,240000')
    ap.add_argument('--shared')
    ap.add_argument('--work')
    ap.add_argument('--readme')
    args = ap.parse_args()
    korax = os.path.abspath(args.korax)
    if not os.access(korax, os.X_OK):
        sys.exit('compare.py: no KORAX program at %s (build it first)' % korax)
    sizes = [int(s) for s in args.lines.split(',') if s]
    shared = find_shared(args.shared)
    avr = shutil.which('avr-as')
    work = args.work or tempfile.mkdtemp(prefix='korax-compare-', dir=os.path.join(ROOT, 'build'))
    os.makedirs(work, exist_ok=True)

    say('KORAX %s, %d runs each, cpu medians (user + system)' % (os.path.relpath(korax, ROOT), args.runs))
    if not shared:
        say('shared bench directory (equivalent_sources.py, floor.c) not found beside the repository: the '
            'equivalent-source, floor and avr-as rows are skipped. Point to it with '
            '`make bench SHARED=DIR`, `compare.py --shared DIR` or KORAX_BENCH_SHARED=DIR.')
    if not avr:
        say('avr-as not installed (Debian package binutils-avr): its rows are skipped')

    floor = None
    if shared:
        floor = os.path.join(work, 'floor')
        cc = shutil.which('cc') or shutil.which('gcc')
        if not cc or subprocess.call([cc, '-O2', '-o', floor, os.path.join(shared, 'floor.c')]) != 0:
            say('the floor program could not be compiled: its rows are skipped')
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
            say()
            say('%d lines' % n)
            say()
            say('| command | cpu | peak memory | note |')
            say('|---|---|---|---|')
            say(fmt_row('`korax /q korax.asm` (all default outputs)', r['korax']))
            say(fmt_row('`korax /q /l- /e- korax.asm`', r['korax_bare']))
            say(fmt_row('`avr-as -al` (with a listing)', r['avr_list']))
            say(fmt_row('`avr-as`', r['avr']))
            say(fmt_row('floor', r['floor']))
            say()
            say('| ratio | value | goal | |')
            say('|---|---|---|---|')
            say(fmt_ratio('`korax /q /l- /e-` / `avr-as`', ratio(r['korax_bare'], r['avr']), '≤ 1.5'))
            say(fmt_ratio('`korax /q /l- /e-` / floor', ratio(r['korax_bare'], r['floor']), '≤ 2.5'))
            say(fmt_ratio('`korax /q` / `avr-as -al`', ratio(r['korax'], r['avr_list']), '≤ 0.5'))
            if n <= 60000 and r['korax'] and r['korax']['rss'] is not None:  # the goal is set at 60 000 lines
                say(fmt_ratio('peak memory of `korax /q`, MiB', r['korax']['rss'] / 1024, '≤ 8'))
        if len(sizes) >= 2:
            small, large = sizes[0], sizes[-1]
            say()
            say('growth from %d to %d lines (%.1f × the lines)' % (small, large, large / small))
            say()
            say('| command | growth | goal | |')
            say('|---|---|---|---|')
            goal = '≤ %.1f' % (4.2 * large / small / 4)
            say(fmt_ratio('`korax /q`', ratio(results[large]['korax'], results[small]['korax']), goal))
            say(fmt_ratio('`korax /q /l- /e-`', ratio(results[large]['korax_bare'], results[small]['korax_bare']),
                            goal))

            # The cost of one more line, without the fixed start-up cost that flatters small runs.
            def marginal(key):
                a, b = results[small][key], results[large][key]
                return None if a is None or b is None else (b['cpu'] - a['cpu']) / (large - small)
            floor_line = marginal('floor')
            say()
            say('marginal cost of a line: (cpu at %d − cpu at %d) / %d lines' % (large, small, large - small))
            say()
            say('| command | per line | / floor | goal | |')
            say('|---|---|---|---|---|')
            for key, text, limit in (('korax_bare', '`korax /q /l- /e-`', 1.5), ('korax', '`korax /q`', 2.0),
                                     ('avr', '`avr-as`', None), ('floor', 'floor', None)):
                m = marginal(key)
                if m is None:
                    say('| %s | — | — | | skipped |' % text)
                    continue
                r = m / floor_line if floor_line and floor_line > 0 else None
                verdict = '' if limit is None or r is None else ('met' if r <= limit else 'not met')
                say('| %s | %.3f µs | %s | %s | %s |' % (text, m * 1e6, '—' if r is None else '%.2f' % r,
                                                         '' if limit is None else '≤ %.1f' % limit, verdict))
            say(fmt_ratio('`korax /q /l- /e-` / `avr-as` at %d lines' % large,
                          ratio(results[large]['korax_bare'], results[large]['avr']), '≤ 0.7'))

    # The shapes people write, per line against the plain source of the same blocks.
    d = os.path.join(work, 'shapes')
    table = shapes.shapes(d, sizes[0] if sizes else 60000)
    bare = ['/q', '/l-', '/e-']
    m = {name: measure([korax] + bare + [file], d, args.runs) for name, file, _, _ in table}
    lines = {name: (source, processed) for name, _, source, processed in table}
    plain = per_line(m['plain'], lines['plain'][0])
    say()
    say('real-shaped sources (bench/shapes.py): `korax /q /l- /e-`, cpu per line against the plain source')
    say()
    say('| source | lines (processed) | cpu | per line / plain | per processed line / plain | goal | |')
    say('|---|---|---|---|---|---|---|')
    goals = {'include-heavy': (2.0, 0), '#DEFINE-heavy': (1.5, 0), 'macro-heavy': (1.5, 1)}
    include_name = None
    for name, file, source, processed in table:
        if name in ('plain', 'object'):
            continue
        r_src = per_line(m[name], source) / plain
        r_proc = per_line(m[name], processed) / plain
        goal = goals.get(name)
        verdict = '' if not goal else ('met' if (r_src, r_proc)[goal[1]] <= goal[0] else 'not met')
        say('| %s | %d (%d) | %.1f ms | %.2f | %.2f | %s | %s |' %
            (name, source, processed, m[name]['cpu'] * 1000, r_src, r_proc,
             '' if not goal else '≤ %.1f %s' % (goal[0], 'per processed line' if goal[1] else 'per line'),
             verdict))
        if name == 'include-heavy':
            include_name = (file, source)
    if include_name:
        file, source = include_name
        inside = measure([korax] + bare + [os.path.basename(file)], os.path.join(d, os.path.dirname(file)),
                         args.runs)
        say(fmt_ratio('include-heavy run from its own directory, per line / plain',
                      per_line(inside, source) / plain, '≤ 2.0'))
    obj = measure([korax] + bare + ['/o', 'object.asm'], d, args.runs)
    say(fmt_ratio('object mode: `korax /q /l- /e- /o` / the bare run, per line',
                  per_line(obj, lines['object'][0]) / plain, '≤ 1.1'))

    d = os.path.join(work, 'bad')
    os.makedirs(d, exist_ok=True)
    say()
    say('bad input: `korax /q` on each source beside a plain source of the same size')
    say()
    say('| source | cpu | plain | ratio | peak memory |')
    say('|---|---|---|---|---|')
    for name, stress, plain in bad_input_sources(d):
        s = measure([korax, '/q', stress], d, args.runs)
        p = measure([korax, '/q', plain], d, args.runs)
        note = '' if s['rc'] == 0 and p['rc'] == 0 else ' (exit %d / %d)' % (s['rc'], p['rc'])
        say('| %s%s | %.1f ms | %.1f ms | %.2f | %s |' %
              (name, note, s['cpu'] * 1000, p['cpu'] * 1000, ratio(s, p), mib(s)))
    if args.readme:
        write_readme(args.readme, '%s, %s; `python3 bench/compare.py --runs %d`.' %
                     (datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC'), machine(),
                      args.runs))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
