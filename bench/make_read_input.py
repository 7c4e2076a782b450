#!/usr/bin/env python3
"""Writes the reading benchmark's input: N values of 10 + N(0, 1) noise, each in its
shortest round-trip form (about 18 bytes a line), from random.Random(2026).

    make_read_input.py N FILE          one number per line
    make_read_input.py N FILE --csv    a header "t,value" and lines "index,value"
    make_read_input.py N FILE --keys K a header "key,t,value" and lines "series-j,index,value"
                                       with j = index mod K: K interleaved series
"""
import random
import sys


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    csv = sys.argv[3:] == ["--csv"]
    keys = int(sys.argv[4]) if sys.argv[3:4] == ["--keys"] else 0
    rng = random.Random(2026)
    with open(path, "w") as f:
        f.write("key,t,value\n" if keys else "t,value\n" if csv else "")
        chunk = 100000
        for start in range(0, n, chunk):
            values = (10.0 + rng.gauss(0.0, 1.0) for _ in range(min(chunk, n - start)))
            if keys:
                f.write("".join("series-%d,%d,%r\n" % ((start + i) % keys, start + i, v)
                                for i, v in enumerate(values)))
            elif csv:
                f.write("".join("%d,%r\n" % (start + i, v) for i, v in enumerate(values)))
            else:
                f.write("".join("%r\n" % v for v in values))


if __name__ == "__main__":
    main()
