#!/usr/bin/env python3
"""Writes the CRC-32 of an image as a C header: image-crc.py IMAGE HEADER"""
import sys
import zlib

with open(sys.argv[1], 'rb') as f:
    crc = zlib.crc32(f.read())
with open(sys.argv[2], 'w') as f:
    f.write('#define KESH_BUILTIN_IMAGE_CRC 0x%08xu\n' % crc)
