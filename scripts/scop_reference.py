#!/usr/bin/env python3
"""A model of the SCOP cipher written from its description, apart from the
library: it prints the raw-block vectors of tests/vectors/scop_keys.txt.

    scripts/scop_reference.py            the blocks, as the file holds them
    scripts/scop_reference.py --no-odd   the same without forcing the table
                                         word odd, to see which keys it moves

A key is stretched to 48 bytes, a polynomial generator fills a table of 384
words, and every 128-byte block gets a key stream word added to each of its
32 little-endian words. Without a given initial vector the key set-up codes
a block of 0xFF bytes, which moves the table on before the first block.
"""
import sys

M32 = 0xFFFFFFFF


def expand_key(key):
    x = [0] * 48
    key = key[:48]
    size = len(key)
    x[:size] = key
    if size == 0:
        size = 1  # an empty key counts as one zero byte
    for n in range(size, 48):
        x[n] = (x[n - size] + x[n - size + 1]) & 0xFF
    counter = 1
    for n in range(32):
        if x[n] == 0:
            x[n] = counter
            counter += 1
    return x


def poly(h, a, b, c, d):
    return (1 + a * h**4 + b * h**3 + c * h**2 + d * h) & M32


def generator_step(x):
    s = [int.from_bytes(bytes(x[32 + 4 * k:36 + 4 * k]), "little") for k in range(4)]
    out, a, b = [], [], []
    for k in range(4):
        h, l = s[k] >> 16, s[k] & 0xFFFF
        va = poly(h, x[8 * k], x[8 * k + 1], x[8 * k + 2], x[8 * k + 3])
        vb = poly(l, x[8 * k + 4], x[8 * k + 9], x[8 * k + 14], x[8 * k + 19])
        out.append(((va << 16) | (vb & 0xFFFF)) & M32)
        a.append(va >> 16)
        b.append(vb >> 16)
    new = [a[0] | b[3] << 16, a[1] | b[0] << 16, a[2] | b[1] << 16, a[3] | b[2] << 16]
    for k in range(4):
        x[32 + 4 * k:36 + 4 * k] = list((new[k] & M32).to_bytes(4, "little"))
    return out


class Scop:
    def __init__(self, key, force_odd=True):
        x = expand_key(list(key))
        for _ in range(8):
            generator_step(x)
        g = []
        for _ in range(12):
            for _ in range(8):
                g += generator_step(x)
            generator_step(x)
        t = generator_step(x)[3]
        if force_odd:
            g[t & 127] |= 1
        self.i0, self.j0, self.c0 = t >> 24, (t >> 16) & 0xFF, t >> 8
        self.table = g
        self.code_block(bytes([0xFF] * 128))  # the initial vector

    def code_block(self, block):
        t = self.table
        i, j, c = self.i0, self.j0, self.c0
        out = bytearray()
        for n in range(32):
            x = t[128 + j]
            j = (j + c) & 0xFF
            y = t[i]
            z = t[128 + j]
            i = (i + 1) & 0xFF
            c = (y + z) & M32
            t[128 + j] = c
            j = (j + z) & 0xFF
            word = int.from_bytes(block[4 * n:4 * n + 4], "little")
            out += ((word + x + z) & M32).to_bytes(4, "little")
        return bytes(out)


# (key, plain): keys of several lengths; for B1 14 and 01 02 .. 20 the table
# word is even before it is forced odd, so that rule changes their output.
CASES = [
    ("B114", "00" * 128),
    ("07", "00" * 128),
    ("6162", bytes(range(128)).hex()),
    ("0102030405", "00" * 256),
    ("000102030405060708090A0B0C0D0E0F", bytes(range(128)).hex()),
    (bytes(range(1, 33)).hex(), "00" * 128),
    (bytes(range(100, 148)).hex(), bytes(range(255, 127, -1)).hex()),
]


def main():
    force_odd = "--no-odd" not in sys.argv
    for key, plain in CASES:
        cipher = Scop(bytes.fromhex(key), force_odd)
        data = bytes.fromhex(plain)
        coded = b"".join(cipher.code_block(data[n:n + 128]) for n in range(0, len(data), 128))
        print(f"class = TCipher_SCOP\nkey = {key.upper()}\nplain = {plain.upper()}\ncipher = {coded.hex().upper()}\n")


if __name__ == "__main__":
    main()
