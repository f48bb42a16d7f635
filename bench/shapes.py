#!/usr/bin/env python3
"""Writes the real-shaped benchmark sources for KORAX (enhanced 16-bit core) into a directory.

    bench/shapes.py DIR [--lines N] [--includes N]

Each shape has the plain source's block of 10 lines (one label, seven instructions with symbolic operands,
a conditional branch back to the label) in some form people write:

    plain.asm     the plain blocks, N lines
    object.asm    the plain blocks in a code section, for object mode (/o)
    inc/include.asm  10 000 small include files beside it (inc/i00000.inc ...), one block each,
                  included by name (found beside the main source, whatever the working directory);
                  --includes N makes N of them (to see that the cost per file stays the same)
    macro.asm     100 000 calls of a two-parameter macro with a LOCAL label
    define.asm    200 #DEFINEs, used 7 times in every 10 lines, N lines
    mix.asm       an enhanced-core mix (MOVFF, CALL, GOTO, TBLRD, BRA, DW), N lines

shapes() returns, for each shape, its file name, the source lines and the lines processed (a macro call
counts its expanded body too), so that a shape can be compared with the plain source per line.
"""
import os
import sys

HEADER = ['        PROCESSOR KX16E', '        RADIX DEC', 'BASE    EQU     0x20']
INCLUDES = 10000
MACRO_CALLS = 100000
DEFINES = 200


def write(path, lines):
    with open(path, 'w', newline='') as f:
        f.write(''.join(line + '\r\n' for line in lines))


def block(i):
    return ['L%d' % i,
            '        MOVLW   %d' % (i & 255),
            '        MOVWF   BASE',
            '        ADDWF   BASE, W',
            '        MOVWF   BASE+%d' % (i & 31),
            '        MOVF    BASE+%d, W' % (i & 31),
            '        XORWF   BASE, F',
            '        INCF    BASE, F',
            '        SUBLW   %d' % (i & 255),
            '        BNZ     L%d' % i]


def shapes(d, lines=60000, includes=INCLUDES):
    """Writes every shape into d; a list of (name, file, source lines, processed lines)."""
    os.makedirs(d, exist_ok=True)
    out = []
    blocks = lines // 10

    src = HEADER + [l for i in range(blocks) for l in block(i)] + ['        END']
    write(os.path.join(d, 'plain.asm'), src)
    out.append(('plain', 'plain.asm', len(src), len(src)))
    src = HEADER + ['PROG    CODE'] + [l for i in range(blocks) for l in block(i)] + ['        END']
    write(os.path.join(d, 'object.asm'), src)
    out.append(('object', 'object.asm', len(src), len(src)))

    inc = os.path.join(d, 'inc')
    os.makedirs(inc, exist_ok=True)
    total = 0
    for i in range(includes):
        body = block(i)
        write(os.path.join(inc, 'i%05d.inc' % i), body)
        total += len(body)
    src = HEADER + ['        INCLUDE "i%05d.inc"' % i for i in range(includes)] + ['        END']
    write(os.path.join(inc, 'include.asm'), src)
    out.append(('include-heavy', os.path.join('inc', 'include.asm'), len(src) + total, len(src) + total))

    body = ['        LOCAL   skip',
            '        MOVLW   k',
            '        ADDWF   reg, F',
            '        BNC     skip',
            '        INCF    reg+1, F',
            'skip']
    src = HEADER + ['ADDK    MACRO   reg, k'] + body + ['        ENDM']
    src += ['        ADDK    BASE+%d, %d' % (i & 31, i & 255) for i in range(MACRO_CALLS)] + ['        END']
    write(os.path.join(d, 'macro.asm'), src)
    out.append(('macro-heavy', 'macro.asm', len(src), len(src) + MACRO_CALLS * (len(body) + 1)))

    half = DEFINES // 2
    src = HEADER + ['#define R%03d BASE+%d' % (i, i % 32) for i in range(half)]
    src += ['#define K%03d %d' % (i, (i * 7) & 255) for i in range(half)]
    for i in range(blocks):
        r = [(i * 7 + j) % half for j in range(6)]
        src += ['L%d' % i,
                '        MOVLW   K%03d' % (i % half),
                '        MOVWF   R%03d' % r[0],
                '        ADDWF   R%03d, W' % r[1],
                '        MOVWF   R%03d' % r[2],
                '        MOVF    R%03d, W' % r[3],
                '        XORWF   R%03d, F' % r[4],
                '        INCF    R%03d, F' % r[5],
                '        SUBLW   %d' % (i & 255),
                '        BNZ     L%d' % i]
    src += ['        END']
    write(os.path.join(d, 'define.asm'), src)
    out.append(('#DEFINE-heavy', 'define.asm', len(src), len(src)))

    src = list(HEADER)
    for i in range(blocks):
        src += ['E%d' % i,
                '        MOVFF   BASE+%d, BASE+%d' % (i & 31, (i + 1) & 31),
                '        CALL    E%d' % i,
                '        TBLRD   *+',
                '        BRA     E%d' % i,
                '        GOTO    E%d' % i,
                '        DW      0x%04X, BASE+%d' % (i & 0xFFFF, i & 31),
                '        MOVLW   %d' % (i & 255),
                '        RCALL   E%d' % i,
                '        BNZ     E%d' % i]
    src += ['        END']
    write(os.path.join(d, 'mix.asm'), src)
    out.append(('enhanced-core mix', 'mix.asm', len(src), len(src)))
    return out


if __name__ == '__main__':
    if len(sys.argv) < 2 or sys.argv[1].startswith('-'):
        sys.exit(__doc__)
    n = int(sys.argv[sys.argv.index('--lines') + 1]) if '--lines' in sys.argv else 60000
    files = int(sys.argv[sys.argv.index('--includes') + 1]) if '--includes' in sys.argv else INCLUDES
    for name, file, source, processed in shapes(sys.argv[1], n, files):
        print('%-18s %-12s %8d source lines %8d processed' % (name, file, source, processed))
