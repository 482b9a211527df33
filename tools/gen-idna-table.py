#!/usr/bin/env python3
"""Writes lib/_idna_table.js: the IDNA mapping of every code point and the character properties
the label checks need (bidi class, joining type, virama, combining mark), as compact range lists.

usage: tools/gen-idna-table.py IdnaMappingTable.txt UNICODE_DIR > lib/_idna_table.js

IdnaMappingTable.txt comes with Debian's librust-idna-dev (src/ of the idna crate), UNICODE_DIR is
/usr/share/unicode of Debian's unicode-data (UnicodeData.txt, extracted/DerivedBidiClass.txt and
extracted/DerivedJoiningType.txt).
"""

import json
import os
import re
import sys

# Bidi classes the label rules tell apart; every other class is 0.
BIDI = ['', 'L', 'R', 'AL', 'AN', 'EN', 'ES', 'CS', 'ET', 'ON', 'BN', 'NSM']
JOINING = ['U', 'D', 'L', 'R', 'T', 'C']
LAST = 0x10FFFF


def data_lines(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(';')]


def code_range(field):
    first, _, last = field.partition('..')
    return int(first, 16), int(last or first, 16)


def version(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.search(r'Version: (\S+)', line) or re.search(r'-(\d+\.\d+\.\d+)\.txt', line)
            if m:
                return m.group(1)
    return '?'


def mapping_entries(path):
    """(start, value) pairs; a value is 'v' valid, 'i' ignored, 'x' disallowed, '+n'/'-n' a single
    code point at that distance, '=text' a longer mapping. Domains are taken with the ASCII rules
    relaxed and deviations kept, so the STD3 statuses and deviations fold into the others."""
    entries = []
    for fields in data_lines(path):
        first, last = code_range(fields[0])
        status = fields[1]
        target = ''.join(chr(int(c, 16)) for c in fields[2].split()) if len(fields) > 2 else ''
        if status in ('valid', 'disallowed_STD3_valid', 'deviation'):
            values = ['v']
        elif status == 'ignored':
            values = ['i']
        elif status == 'disallowed':
            values = ['x']
        elif status in ('mapped', 'disallowed_STD3_mapped'):
            values = None
        else:
            raise SystemExit('unknown status ' + status)
        if values:
            entries.append((first, last, values[0]))
        elif len(target) == 1:
            # A range mapped to one code point is mapped to it as a whole.
            for c in range(first, last + 1):
                entries.append((c, c, '%+d' % (ord(target) - c)))
        else:
            for c in range(first, last + 1):
                entries.append((c, c, '=' + target))
    entries.sort()
    merged = []
    for first, last, value in entries:
        if merged and merged[-1][1] + 1 == first and merged[-1][2] == value and value[0] != '=':
            merged[-1][1] = last
        else:
            merged.append([first, last, value])
    if merged[0][0] != 0 or merged[-1][1] != LAST or \
       any(a[1] + 1 != b[0] for a, b in zip(merged, merged[1:])):
        raise SystemExit('the mapping table has gaps')
    return [(first, value) for first, _, value in merged]


def property_entries(unicode_dir):
    props = [0] * (LAST + 1)
    bidi_path = os.path.join(unicode_dir, 'extracted', 'DerivedBidiClass.txt')
    with open(bidi_path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'# @missing: ([0-9A-F.]+)\s*; (\w+)', line)
            if m:
                first, last = code_range(m.group(1))
                name = {'Left_To_Right': 'L', 'Right_To_Left': 'R', 'Arabic_Letter': 'AL',
                        'European_Terminator': 'ET', 'Boundary_Neutral': 'BN'}.get(m.group(2),
                                                                                  m.group(2))
                value = BIDI.index(name) if name in BIDI else 0
                for c in range(first, last + 1):
                    props[c] = value
    for fields in data_lines(bidi_path):
        first, last = code_range(fields[0])
        value = BIDI.index(fields[1]) if fields[1] in BIDI else 0
        for c in range(first, last + 1):
            props[c] = value
    for fields in data_lines(os.path.join(unicode_dir, 'extracted', 'DerivedJoiningType.txt')):
        first, last = code_range(fields[0])
        for c in range(first, last + 1):
            props[c] |= JOINING.index(fields[1]) << 4
    for fields in data_lines(os.path.join(unicode_dir, 'UnicodeData.txt')):
        c = int(fields[0], 16)
        if fields[3] == '9':
            props[c] |= 1 << 7
        if fields[2].startswith('M'):
            props[c] |= 1 << 8
    entries = []
    for c, value in enumerate(props):
        if not entries or entries[-1][1] != value:
            entries.append((c, value))
    return entries


def base36(n):
    digits = '0123456789abcdefghijklmnopqrstuvwxyz'
    out = ''
    while True:
        n, d = divmod(n, 36)
        out = digits[d] + out
        if n == 0:
            return out


def deltas(starts):
    return ','.join(base36(b - a) for a, b in zip([0] + starts, starts))


def main():
    mapping_path, unicode_dir = sys.argv[1:3]
    mapping = mapping_entries(mapping_path)
    props = property_entries(unicode_dir)
    print("'use strict';")
    print()
    print('// The IDNA mapping of every code point (mapping table %s) and the bidi class, joining'
          % version(mapping_path))
    print('// type, virama and mark properties of Unicode %s, as range starts (base-36 distances)'
          % version(os.path.join(unicode_dir, 'extracted', 'DerivedBidiClass.txt')))
    print('// and values. Generated by tools/gen-idna-table.py from Debian\'s librust-idna-dev')
    print('// and unicode-data; do not edit.')
    print()
    print('exports.mapStarts = %s;' % json.dumps(deltas([s for s, _ in mapping])))
    print('exports.mapValues = %s;' % json.dumps('\n'.join(v for _, v in mapping)))
    print('exports.propStarts = %s;' % json.dumps(deltas([s for s, _ in props])))
    print('exports.propValues = %s;' % json.dumps(','.join(base36(v) for _, v in props)))


main()
