#!/usr/bin/env python3
"""A slow, plain masker of banned words, written from the filter's rule, to check the
automaton against: usage banned_words_oracle.py LIST TEXT MASK > OUT.

The text is handled as UTF-16 units. At each position i the words ending there are tried
longest first (a word's index in the list breaks ties, earlier first); the first one that
passes is masked. A word whose first unit (as the text stands, earlier masks included) is an
ASCII letter passes only with white space or the text's start before it and white space or
the text's end after it. Masking turns every unit that is not white space into MASK.
"""
import sys

WHITE = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F,
         0x205F, 0x3000} | set(range(0x2000, 0x200B))


def units(s):
    b = s.encode("utf-16-le", "surrogatepass")
    return [b[k] | (b[k + 1] << 8) for k in range(0, len(b), 2)]


def main():
    list_path, text_path, mask = sys.argv[1], sys.argv[2], ord(sys.argv[3])
    raw = open(list_path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    lines = raw.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n").split("\n")
    words = {}
    for w in lines:
        u = tuple(units(w))
        if u and u not in words:
            words[u] = True
    lengths = sorted({len(w) for w in words}, reverse=True)
    text = open(text_path, "rb").read().decode("utf-8")
    work = units(text)
    n = len(work)
    orig = list(work)
    for i in range(n):
        for length in lengths:
            start = i - length + 1
            if start < 0 or tuple(orig[start:i + 1]) not in words:
                continue
            c = work[start]
            if (0x41 <= c <= 0x5A) or (0x61 <= c <= 0x7A):
                before = start == 0 or work[start - 1] in WHITE
                after = i == n - 1 or work[i + 1] in WHITE
                if not (before and after):
                    continue
            for k in range(start, i + 1):
                if work[k] not in WHITE:
                    work[k] = mask
            break
    out = b"".join(bytes((u & 0xFF, u >> 8)) for u in work)
    sys.stdout.buffer.write(out.decode("utf-16-le", "surrogatepass").encode("utf-8"))


main()
