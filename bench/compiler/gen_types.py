#!/usr/bin/env python3
"""Writes N types twice, as a kelvarn definition file (OUTDIR/types.def) and
as the equivalent protobuf schema (OUTDIR/types.proto), for the compiler
benchmark and the comparison of two compilers' output.

Type Ti is a container of T(i-1) when i % 3 == 2; otherwise a tagged type of
two alternatives, one holding an int32, a string and (after the first type) a
reference to T(i-1), the other an int64 and a uint8.

usage: gen_types.py N OUTDIR
"""
import os
import sys


def types(n):
    """Yields each type as (definition, [protobuf messages])."""
    for i in range(n):
        prev = "T%d" % (i - 1) if i > 0 else None
        if prev and i % 3 == 2:
            yield "T%d ::= * %s ;" % (i, prev), ["message T%d { repeated %s items = 1; }" % (i, prev)]
            continue
        ref, proto_ref = (" %s {r}" % prev, " %s r = 3;" % prev) if prev else ("", "")
        yield ('T%d ::= [TagNaming = {TYPE}_a] "a%d" int32 {x} string {s}%s'
               ' | [TagNaming = {TYPE}_b] "b%d" int64 {y} uint8 {z} ;' % (i, i, ref, i)), [
                   "message T%d { oneof v { A%d a = 1; B%d b = 2; } }" % (i, i, i),
                   "message A%d { int32 x = 1; string s = 2;%s }" % (i, proto_ref),
                   "message B%d { int64 y = 1; uint32 z = 2; }" % i]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_types.py N OUTDIR")
    n, out = int(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    kv, proto = [], ['syntax = "proto3";', "package bench;"]
    for definition, messages in types(n):
        kv.append(definition)
        proto.extend(messages)
    for name, lines in (("types.def", kv), ("types.proto", proto)):
        with open(os.path.join(out, name), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
