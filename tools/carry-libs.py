#!/usr/bin/env python3
"""Writes a self-contained executable: the launcher followed by the shared libraries it loads,
in loading order (the runtime last), as src/image/carried_libraries.h lays them out.

    carry-libs.py OUTPUT LAUNCHER LIBRARY...
"""
import hashlib
import os
import struct
import sys

HEADER = struct.Struct('<8sIIQ')
RECORD = struct.Struct('<64sQQ32s')


def main(output, launcher, libraries):
    blobs = []
    for path in libraries:
        with open(path, 'rb') as f:
            blobs.append((os.path.basename(path).encode(), f.read()))
    offset = HEADER.size + RECORD.size * len(blobs)
    records = []
    for name, data in blobs:
        if len(name) >= 64:
            sys.exit('carry-libs: name too long: %s' % name.decode())
        records.append(RECORD.pack(name, offset, len(data), hashlib.sha256(data).digest()))
        offset += len(data)
    with open(launcher, 'rb') as f:
        front = f.read()
    temporary = output + '.tmp'
    with open(temporary, 'wb') as out:
        out.write(front)
        out.write(HEADER.pack(b'KESHLIBS', len(blobs), 0, offset))
        out.write(b''.join(records))
        for _, data in blobs:
            out.write(data)
    os.chmod(temporary, 0o755)
    os.replace(temporary, output)


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
