#!/usr/bin/env python3
# Float WAV helpers for the Ardour check: "compare A B" says whether two 32-bit float WAV files hold
# the same samples, bit for bit, and where they differ. Standard library only.
import struct
import sys


def read(path):
    data = open(path, 'rb').read()
    fmt = samples = None
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if chunk == b'fmt ':
            fmt = struct.unpack('<HHIIHH', data[at + 8:at + 24])
        elif chunk == b'data':
            samples = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[5] != 32:
        sys.exit('%s: not a 32-bit float WAV file' % path)
    channels = fmt[1]
    values = struct.unpack('<%df' % (len(samples) // 4), samples)
    return [values[c::channels] for c in range(channels)]


def compare(a_path, b_path):
    a, b = read(a_path), read(b_path)
    if len(a) != len(b) or len(a[0]) != len(b[0]):
        print('different shapes: %d x %d against %d x %d' % (len(a), len(a[0]), len(b), len(b[0])))
        return 1
    differing = 0
    for c in range(len(a)):
        diff = [i for i in range(len(a[c])) if struct.pack('<f', a[c][i]) != struct.pack('<f', b[c][i])]
        differing += len(diff)
        if diff:
            print('channel %d: %d of %d samples differ, from frame %d to %d' %
                  (c, len(diff), len(a[c]), diff[0], diff[-1]))
    if differing == 0:
        print('identical: %d channels x %d frames, bit for bit' % (len(a), len(a[0])))
    return 1 if differing else 0


if __name__ == '__main__':
    if len(sys.argv) != 4 or sys.argv[1] != 'compare':
        sys.exit('usage: CompareWav.py compare A.wav B.wav')
    sys.exit(compare(sys.argv[2], sys.argv[3]))
