#!/usr/bin/env python3
"""Times KORAX side by side with GNU as for AVR and with the floor program on equivalent sources.

    bench/compare.py [--korax build/korax] [--runs 7] [--lines 60000,240000] [--shared DIR] [--work DIR]
                     [--readme bench/README.md]

The equivalent sources and the floor program (the least work any two-pass assembler does: read, split
into words, hash every word, twice) come from the shared bench directory (`shared/bench` beside the
repository or one level further up, --shared, or the environment variable KORAX_BENCH_SHARED); they are
run from there, never copied into the project. Without it, those rows are skipped and said so.

Every command runs once unmeasured; then --runs rounds each run every command once, in an order turned
by one place a round, so that a load that drifts slows all commands alike. A row gives the median cpu
time (user plus system, from the kernel's accounting of the finished child) and the peak resident memory
of one more run under /usr/bin/time; a ratio is the median of the ratios of the runs of one round.
With valgrind installed (unless --no-instructions) the same comparisons follow in instructions
executed (callgrind), which a busy machine does not disturb. Below the tables: the ratios the project
aims at, the growth from the smaller to the larger source and the marginal cost of a line (the difference between the two sizes per added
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


def measure_all(commands, runs):
    """Times the commands {key: (argv, cwd)} in rounds: each runs once unmeasured, then every round
    runs each command once, in an order turned by one place a round, so that a machine whose load
    drifts slows the commands alike and none always runs after the same neighbour. A result keeps
    the cpu time of every round (for ratios of runs made side by side), their median and the peak
    memory of one more run; a command that could not run has None."""
    keys = list(commands)
    out = {}
    for key in keys:
        first = run_once(*commands[key])
        out[key] = None if first is None else {'rc': first[1], 'runs': []}
    live = [k for k in keys if out[k] is not None]
    for r in range(runs):
        for i in range(len(live)):
            key = live[(i + r) % len(live)]
            done = run_once(*commands[key])
            out[key]['runs'].append(done[0] if done else float('nan'))
    for key in live:
        out[key]['cpu'] = statistics.median(out[key]['runs'])
        out[key]['rss'] = peak_memory(*commands[key])
    return out


def paired(x, y, f):
    """The median over rounds of f(x's run, y's run): the runs of one round were made side by side."""
    if x is None or y is None:
        return None
    values = [f(a, b) for a, b in zip(x['runs'], y['runs'])]
    values = [v for v in values if v is not None and v == v]
    return statistics.median(values) if values else None


def instructions(argv, cwd):
    """Instructions executed by one run, as valgrind's callgrind counts them (steady on a busy
    machine, unlike time); None without valgrind or when the count is missing."""
    try:
        p = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=/dev/null'] + argv, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors='replace')
    except OSError:
        return None
    for line in p.stderr.splitlines():
        if 'refs:' in line:
            try:
                return int(line.split('refs:')[1].strip().replace(',', ''))
            except ValueError:
                return None
    return None


def count_all(commands, together):
    """Instruction counts of the commands {key: (argv, cwd)}. The groups of `together` (keys
    whose runs write into the same tree) run one after another, since a run that finds its
    directory changed reads it again; the groups run side by side."""
    import concurrent.futures

    def run_group(keys):
        return {key: instructions(*commands[key]) for key in keys}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, os.cpu_count() or 1)) as pool:
        out = {}
        for part in pool.map(run_group, together):
            out.update(part)
        return out


def mib(m):
    return '—' if m is None or m['rss'] is None else '%.1f MiB' % (m['rss'] / 1024)


def fmt_row(name, m):
    if m is None:
        return '| %s | — | — | skipped |' % name
    note = '' if m['rc'] == 0 else 'exit %d' % m['rc']
    return '| %s | %.1f ms | %s | %s |' % (name, m['cpu'] * 1000, mib(m), note)


def ratio(x, y):
    """x's cpu over y's, the median of the ratios of runs made in the same round."""
    return paired(x, y, lambda a, b: a / b if b > 0 else None)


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--korax', default=os.path.join(ROOT, 'build', 'korax'))
    ap.add_argument('--runs', type=int, default=9)
    ap.add_argument('--lines', default='60000,240000')
    ap.add_argument('--shared')
    ap.add_argument('--work')
    ap.add_argument('--readme')
    ap.add_argument('--no-instructions', action='store_true',
                    help='skip the instruction counts (they need valgrind and take about a minute)')
    args = ap.parse_args()
    korax = os.path.abspath(args.korax)
    if not os.access(korax, os.X_OK):
        sys.exit('compare.py: no KORAX program at %s (build it first)' % korax)
    sizes = [int(s) for s in args.lines.split(',') if s]
    shared = find_shared(args.shared)
    avr = shutil.which('avr-as')
    if args.work:
        work = args.work
        os.makedirs(work, exist_ok=True)
    else:
        os.makedirs(os.path.join(ROOT, 'build'), exist_ok=True)
        work = tempfile.mkdtemp(prefix='korax-compare-', dir=os.path.join(ROOT, 'build'))

    say('KORAX %s, %d rounds, cpu medians (user + system); each ratio is the median of the ratios of '
        'runs made in the same round' % (os.path.relpath(korax, ROOT), args.runs))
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

    # Every source first, then every command timed in the same rounds.
    commands = {}
    if shared:
        for n in sizes:
            d = os.path.join(work, str(n))
            subprocess.check_call([sys.executable, os.path.join(shared, 'equivalent_sources.py'), str(n), d])
            commands[n, 'korax'] = ([korax, '/q', 'korax.asm'], d)
            commands[n, 'korax_bare'] = ([korax, '/q', '/l-', '/e-', 'korax.asm'], d)
            if avr:
                commands[n, 'avr_list'] = (['avr-as', '-mmcu=atmega128', '-al=avr.lst', '-o', 'avr.o', 'avr.s'], d)
                commands[n, 'avr'] = (['avr-as', '-mmcu=atmega128', '-o', 'avr.o', 'avr.s'], d)
            if floor:
                commands[n, 'floor'] = ([floor, 'korax.asm'], d)
    sd = os.path.join(work, 'shapes')
    table = shapes.shapes(sd, sizes[0] if sizes else 60000)
    bare = ['/q', '/l-', '/e-']
    for name, file, _, _ in table:
        commands['shape', name] = ([korax] + bare + [file], sd)
    include_file = next((file for name, file, _, _ in table if name == 'include-heavy'), None)
    if include_file:
        commands['shape', 'include-own'] = ([korax] + bare + [os.path.basename(include_file)],
                                            os.path.join(sd, os.path.dirname(include_file)))
    commands['shape', 'object-o'] = ([korax] + bare + ['/o', 'object.asm'], sd)
    bd = os.path.join(work, 'bad')
    os.makedirs(bd, exist_ok=True)
    pairs = bad_input_sources(bd)
    for name, stress, plain_file in pairs:
        commands['bad', stress] = ([korax, '/q', stress], bd)
        commands['bad', plain_file] = ([korax, '/q', plain_file], bd)

    res = measure_all(commands, args.runs)

    if shared:
        for n in sizes:
            r = {key: res.get((n, key)) for key in ('korax', 'korax_bare', 'avr_list', 'avr', 'floor')}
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
            for key, text in (('korax', '`korax /q`'), ('korax_bare', '`korax /q /l- /e-`')):
                say(fmt_ratio(text, ratio(res.get((large, key)), res.get((small, key))), goal))

            # The cost of one more line, without the fixed start-up cost that flatters small runs:
            # per round the difference of the two sizes, against the floor's difference in the same round.
            added = large - small

            def rounds(key):
                a, b = res.get((small, key)), res.get((large, key))
                if a is None or b is None:
                    return None
                return {'runs': [(y - x) / added for x, y in zip(a['runs'], b['runs'])]}
            floor_line = rounds('floor')
            say()
            say('marginal cost of a line: (cpu at %d − cpu at %d) / %d lines, the floor\'s in the same round'
                % (large, small, added))
            say()
            say('| command | per line | / floor | goal | |')
            say('|---|---|---|---|---|')
            for key, text, limit in (('korax_bare', '`korax /q /l- /e-`', 1.5), ('korax', '`korax /q`', 2.0),
                                     ('avr', '`avr-as`', None), ('floor', 'floor', None)):
                m = rounds(key)
                if m is None:
                    say('| %s | — | — | | skipped |' % text)
                    continue
                r = paired(m, floor_line, lambda a, b: a / b if b > 0 else None)
                verdict = '' if limit is None or r is None else ('met' if r <= limit else 'not met')
                say('| %s | %.3f µs | %s | %s | %s |' % (text, statistics.median(m['runs']) * 1e6,
                                                         '—' if r is None else '%.2f' % r,
                                                         '' if limit is None else '≤ %.1f' % limit, verdict))
            say(fmt_ratio('`korax /q /l- /e-` / `avr-as` at %d lines' % large,
                          ratio(res.get((large, 'korax_bare')), res.get((large, 'avr'))), '≤ 0.7'))

    # The shapes people write, per line against the plain source of the same blocks.
    lines = {name: (source, processed) for name, _, source, processed in table}
    plain = res['shape', 'plain']
    plain_lines = lines['plain'][0]

    def against_plain(m, n):
        return paired(m, plain, lambda a, b: (a / n) / (b / plain_lines) if b > 0 else None)
    say()
    say('real-shaped sources (bench/shapes.py): `korax /q /l- /e-`, cpu per line against the plain source')
    say()
    say('| source | lines (processed) | cpu | per line / plain | per processed line / plain | goal | |')
    say('|---|---|---|---|---|---|---|')
    goals = {'include-heavy': (2.0, 0), '#DEFINE-heavy': (1.5, 0), 'macro-heavy': (1.5, 1)}
    for name, file, source, processed in table:
        if name in ('plain', 'object'):
            continue
        m = res['shape', name]
        r_src, r_proc = against_plain(m, source), against_plain(m, processed)
        goal = goals.get(name)
        verdict = '' if not goal else ('met' if (r_src, r_proc)[goal[1]] <= goal[0] else 'not met')
        say('| %s | %d (%d) | %.1f ms | %.2f | %.2f | %s | %s |' %
            (name, source, processed, m['cpu'] * 1000, r_src, r_proc,
             '' if not goal else '≤ %.1f %s' % (goal[0], 'per processed line' if goal[1] else 'per line'),
             verdict))
    if include_file:
        say(fmt_ratio('include-heavy run from its own directory, per line / plain',
                      against_plain(res['shape', 'include-own'], lines['include-heavy'][0]), '≤ 2.0'))
    say(fmt_ratio('object mode: `korax /q /l- /e- /o` / the bare run, per line',
                  against_plain(res['shape', 'object-o'], lines['object'][0]), '≤ 1.1'))

    say()
    say('bad input: `korax /q` on each source beside a plain source of the same size')
    say()
    say('| source | cpu | plain | ratio | peak memory |')
    say('|---|---|---|---|---|')
    for name, stress, plain_file in pairs:
        s, p = res['bad', stress], res['bad', plain_file]
        note = '' if s['rc'] == 0 and p['rc'] == 0 else ' (exit %d / %d)' % (s['rc'], p['rc'])
        say('| %s%s | %.1f ms | %.1f ms | %.2f | %s |' %
            (name, note, s['cpu'] * 1000, p['cpu'] * 1000, ratio(s, p), mib(s)))

    if not args.no_instructions:
        if shutil.which('valgrind'):
            report_instructions(korax, commands, sizes, table, lines, floor is not None)
        else:
            say()
            say('valgrind not installed (Debian package valgrind): the instruction counts are skipped')
    if args.readme:
        write_readme(args.readme, '%s, %s; `python3 bench/compare.py --runs %d`.' %
                     (datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC'), machine(),
                      args.runs))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


def report_instructions(korax, commands, sizes, table, lines, have_floor):
    """The same comparisons in instructions executed, which a busy machine does not disturb."""
    together = [[k for k in commands if k[0] == 'shape']]
    together += [[k for k in commands if k[0] == n and k[1] in ('korax', 'korax_bare', 'floor')] for n in sizes]
    ir = count_all(commands, together)
    say()
    say('instructions (valgrind --tool=callgrind), per line')
    say()
    say('| what | per line | against | ratio | goal | |')
    say('|---|---|---|---|---|---|')

    def row(text, value, base_text, base, goal):
        if value is None or base is None or base <= 0:
            say('| %s | — | %s | — | %s | skipped |' % (text, base_text, goal or ''))
            return
        r = value / base
        verdict = '' if not goal else ('met' if r <= float(goal.split()[-1]) else 'not met')
        say('| %s | %.0f | %s | %.2f | %s | %s |' % (text, value, base_text, r, goal or '', verdict))
    if have_floor and len(sizes) >= 2:
        small, large = sizes[0], sizes[-1]

        def marginal(key):
            a, b = ir.get((small, key)), ir.get((large, key))
            return None if a is None or b is None else (b - a) / (large - small)
        floor_line = marginal('floor')
        row('marginal line, `korax /q /l- /e-`', marginal('korax_bare'), 'floor', floor_line, '≤ 1.5')
        row('marginal line, `korax /q`', marginal('korax'), 'floor', floor_line, '≤ 2.0')
    plain = ir.get(('shape', 'plain'))
    plain_line = None if plain is None else plain / lines['plain'][0]
    goals = {'include-heavy': ('≤ 2.0', 0), '#DEFINE-heavy': ('≤ 1.5', 0), 'macro-heavy': ('≤ 1.5', 1)}
    say('| plain source | %s | | | | |' % ('—' if plain_line is None else '%.0f' % plain_line))
    for name, _, source, processed in table:
        if name in ('plain', 'object') or ir.get(('shape', name)) is None:
            continue
        goal, per_processed = goals.get(name, (None, 0))
        n = processed if per_processed else source
        row('%s, per %sline' % (name, 'processed ' if per_processed else ''), ir['shape', name] / n,
            'plain', plain_line, goal)
    if ir.get(('shape', 'include-own')) is not None:
        row('include-heavy from its own directory', ir['shape', 'include-own'] / lines['include-heavy'][0],
            'plain', plain_line, '≤ 2.0')
    if ir.get(('shape', 'object-o')) is not None:
        row('object mode (`/o`)', ir['shape', 'object-o'] / lines['object'][0], 'plain', plain_line, '≤ 1.1')


if __name__ == '__main__':
    main()
