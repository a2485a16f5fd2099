#!/usr/bin/env python3
"""Writes DNG raws of camera size for scripts/bench: IFD0 an RGB thumbnail, SubIFD 0
the raw CFA strip of the real byte count (12 bits a sample, packed), SubIFD 1 a
full-size JPEG preview, and an EXIF IFD with the shot's settings.

    make-camera-raw.py --preview P.jpg --thumb T.ppm --width W --height H
                       [--make M --model M --date 'YYYY:MM:DD HH:MM:SS'] [--sparse] < paths

Every path read from standard input (one a line) gets the same file. With --sparse
the raw strip is a hole (the file's size is real, its blocks are not): a browser
reads only the headers and the previews. Without it the strip holds real bytes.
"""
import argparse
import os
import struct
import sys

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL = 1, 2, 3, 4, 5, 7, 10


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit('make-camera-raw: %s is not an 8-bit binary PPM' % path)
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at:at + w * h * 3]


class IFD:
    """One directory; its values that do not fit in four bytes go after it."""

    def __init__(self):
        self.entries = []

    def add(self, tag, kind, values):
        self.entries.append((tag, kind, values))

    def encode_values(self, kind, values):
        if kind == ASCII:
            b = values.encode('ascii', 'replace') + b'\0'
            return b, len(b)
        if kind in (BYTE, UNDEFINED):
            return bytes(values), len(values)
        if kind == SHORT:
            return struct.pack('<%dH' % len(values), *values), len(values)
        if kind == LONG:
            return struct.pack('<%dI' % len(values), *values), len(values)
        if kind in (RATIONAL, SRATIONAL):
            fmt = '<ii' if kind == SRATIONAL else '<II'
            return b''.join(struct.pack(fmt, n, d) for n, d in values), len(values)
        raise ValueError(kind)

    def size(self):
        total = 2 + 12 * len(self.entries) + 4
        for _, kind, values in self.entries:
            b, _ = self.encode_values(kind, values)
            if len(b) > 4:
                total += len(b) + (len(b) & 1)
        return total

    def build(self, offset):
        self.entries.sort(key=lambda e: e[0])
        head = struct.pack('<H', len(self.entries))
        extra = b''
        extra_at = offset + 2 + 12 * len(self.entries) + 4
        for tag, kind, values in self.entries:
            b, count = self.encode_values(kind, values)
            if len(b) <= 4:
                head += struct.pack('<HHI', tag, kind, count) + b.ljust(4, b'\0')
            else:
                head += struct.pack('<HHII', tag, kind, count, extra_at + len(extra))
                extra += b + (b'\0' if len(b) & 1 else b'')
        return head + struct.pack('<I', 0) + extra


def build(args, preview, thumb):
    tw, th, pixels = thumb
    w, h = args.width, args.height
    raw_bytes = w * h * 12 // 8
    make, model, date = args.make, args.model, args.date

    def layout(offsets):
        ifd0, exif, raw, prev = IFD(), IFD(), IFD(), IFD()
        ifd0.add(254, LONG, [1])
        ifd0.add(256, LONG, [tw])
        ifd0.add(257, LONG, [th])
        ifd0.add(258, SHORT, [8, 8, 8])
        ifd0.add(259, SHORT, [1])
        ifd0.add(262, SHORT, [2])
        ifd0.add(271, ASCII, make)
        ifd0.add(272, ASCII, model)
        ifd0.add(273, LONG, [offsets['thumb']])
        ifd0.add(274, SHORT, [1])
        ifd0.add(277, SHORT, [3])
        ifd0.add(278, LONG, [th])
        ifd0.add(279, LONG, [len(pixels)])
        ifd0.add(284, SHORT, [1])
        ifd0.add(305, ASCII, 'Skarda bench')
        ifd0.add(306, ASCII, date)
        ifd0.add(330, LONG, [offsets['raw'], offsets['prev']])
        ifd0.add(34665, LONG, [offsets['exif']])
        ifd0.add(50706, BYTE, [1, 4, 0, 0])
        ifd0.add(50707, BYTE, [1, 1, 0, 0])
        ifd0.add(50708, ASCII, make + ' ' + model)
        ifd0.add(50721, SRATIONAL, [(6461, 10000), (-907, 10000), (-882, 10000), (-4300, 10000), (12184, 10000),
                                    (2378, 10000), (-819, 10000), (1944, 10000), (5931, 10000)])
        ifd0.add(50728, RATIONAL, [(473635, 1000000), (1, 1), (624595, 1000000)])
        ifd0.add(50778, SHORT, [21])
        exif.add(33434, RATIONAL, [(1, 250)])
        exif.add(33437, RATIONAL, [(56, 10)])
        exif.add(34855, SHORT, [400])
        exif.add(36864, UNDEFINED, list(b'0230'))
        exif.add(36867, ASCII, date)
        exif.add(36868, ASCII, date)
        exif.add(37386, RATIONAL, [(50, 1)])
        raw.add(254, LONG, [0])
        raw.add(256, LONG, [w])
        raw.add(257, LONG, [h])
        raw.add(258, SHORT, [12])
        raw.add(259, SHORT, [1])
        raw.add(262, SHORT, [32803])
        raw.add(273, LONG, [offsets['strip']])
        raw.add(277, SHORT, [1])
        raw.add(278, LONG, [h])
        raw.add(279, LONG, [raw_bytes])
        raw.add(284, SHORT, [1])
        raw.add(33421, SHORT, [2, 2])
        raw.add(33422, BYTE, [0, 1, 1, 2])
        raw.add(50717, LONG, [4095])
        prev.add(254, LONG, [1])
        prev.add(256, LONG, [w])
        prev.add(257, LONG, [h])
        prev.add(258, SHORT, [8, 8, 8])
        prev.add(259, SHORT, [7])
        prev.add(262, SHORT, [6])
        prev.add(273, LONG, [offsets['preview']])
        prev.add(277, SHORT, [3])
        prev.add(278, LONG, [h])
        prev.add(279, LONG, [len(preview)])
        prev.add(284, SHORT, [1])
        prev.add(50970, LONG, [1])
        return ifd0, exif, raw, prev

    zero = dict(thumb=0, raw=0, prev=0, exif=0, strip=0, preview=0)
    ifd0, exif, raw, prev = layout(zero)
    at = 8
    offsets = {}
    for name, ifd in (('ifd0', ifd0), ('exif', exif), ('raw', raw), ('prev', prev)):
        offsets[name] = at
        at += ifd.size()
    offsets['thumb'] = at
    at += len(pixels)
    at += at & 1
    offsets['preview'] = at
    at += len(preview)
    at = (at + 4095) // 4096 * 4096  # the strip starts on a block: a hole for --sparse
    offsets['strip'] = at
    ifd0, exif, raw, prev = layout(offsets)
    head = b'II*\0' + struct.pack('<I', 8)
    for ifd, name in ((ifd0, 'ifd0'), (exif, 'exif'), (raw, 'raw'), (prev, 'prev')):
        assert len(head) == offsets[name]
        head += ifd.build(offsets[name])
    head += pixels
    head += b'\0' * (offsets['preview'] - len(head))
    head += preview
    head += b'\0' * (offsets['strip'] - len(head))
    return head, raw_bytes


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--preview', required=True)
    p.add_argument('--thumb', required=True)
    p.add_argument('--width', type=int, required=True)
    p.add_argument('--height', type=int, required=True)
    p.add_argument('--make', default='Skarda')
    p.add_argument('--model', default='Bench Camera')
    p.add_argument('--date', default='2026:06:01 12:00:00')
    p.add_argument('--sparse', action='store_true')
    args = p.parse_args()
    with open(args.preview, 'rb') as f:
        preview = f.read()
    head, raw_bytes = build(args, preview, read_ppm(args.thumb))
    # Real strip bytes: a block of noise repeated (what a copy must move, not what it holds).
    block = b'' if args.sparse else os.urandom(1 << 20)
    for line in sys.stdin:
        path = line.rstrip('\n')
        if not path:
            continue
        with open(path, 'wb') as f:
            f.write(head)
            if args.sparse:
                f.truncate(len(head) + raw_bytes)
                continue
            left = raw_bytes
            while left > 0:
                n = min(left, len(block))
                f.write(block[:n])
                left -= n


if __name__ == '__main__':
    main()
