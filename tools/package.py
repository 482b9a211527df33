#!/usr/bin/env python3
"""Packages a script as a self-contained executable: package.py SCRIPT OUTPUT [options]

The snapshot maker compiles SCRIPT (which must install Math.Pellis) into a context image and
the built-in library into a startup image; both are appended, with their words and lengths,
to a copy of the housing executable, which runs Math.Pellis at start.

Options: --housing PATH, --mksnapshot PATH (default: beside this script's build/ directory),
--force-compile (compile every function of SCRIPT in advance).
"""
import argparse
import json
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile


def image_group(context, context_words, startup, startup_words):
    """The appended layout: each image behind its seven words (nearest first) and followed by
    its length, the context image first."""
    out = b''
    for image, words in ((context, context_words), (startup, startup_words)):
        out += struct.pack('<7I', *reversed(words)) + image + struct.pack('<I', len(image))
    return out


def make_images(mksnapshot, script, workdir, force_compile):
    paths = {name: os.path.join(workdir, name) for name in ('startup', 'context', 'blob', 'desc')}
    env = dict(os.environ)
    if force_compile:
        env['FORCE_COMPILE'] = '1'
    else:
        env.pop('FORCE_COMPILE', None)
    subprocess.run([mksnapshot, '--extra_code', script, '--raw_file', paths['startup'],
                    '--raw_context_file', paths['context'], '--startup_blob', paths['blob'],
                    paths['desc']], env=env, check=True)
    with open(paths['desc']) as f:
        desc = json.load(f)
    images = {}
    for kind in ('startup', 'context'):
        with open(paths[kind], 'rb') as f:
            images[kind] = f.read()
        if len(images[kind]) != desc[kind]['size']:
            raise SystemExit('package.py: the %s image does not have the size the maker gave' % kind)
    return image_group(images['context'], desc['context']['reservations'],
                       images['startup'], desc['startup']['reservations'])


def main():
    build = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'build')
    parser = argparse.ArgumentParser(description='Packages a script as an executable.')
    parser.add_argument('script')
    parser.add_argument('output')
    parser.add_argument('--housing', default=os.path.join(build, 'housing'))
    parser.add_argument('--mksnapshot', default=os.path.join(build, 'mksnapshot'))
    parser.add_argument('--force-compile', action='store_true')
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        try:
            group = make_images(args.mksnapshot, args.script, workdir, args.force_compile)
        except subprocess.CalledProcessError as e:
            sys.exit('package.py: the snapshot maker failed with status %d' % e.returncode)
    tmp = args.output + '.tmp'
    shutil.copyfile(args.housing, tmp)
    with open(tmp, 'ab') as f:
        f.write(group)
    mode = os.stat(tmp).st_mode
    os.chmod(tmp, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    os.replace(tmp, args.output)


if __name__ == '__main__':
    main()
