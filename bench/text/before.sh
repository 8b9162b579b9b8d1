#!/usr/bin/env bash
# show, tlvencode, the TLV decoder, isequal and read of the library of
# bench/text/ast.kv as build/kelvarn writes it against the same library as
# another compiler binary writes it, on the same random syntax trees, timed
# in one process (see bench/common/before.sh):
#   KELVARN_BEFORE=<kelvarn binary> bash bench/text/before.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../common/before.sh" "$here/side_ast.c" "$here/bench_ast_before.c" "$here/ast.kv"
