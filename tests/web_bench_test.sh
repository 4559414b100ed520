#!/usr/bin/env bash
# web_bench_test.sh -- the page benchmark's CPU accounting: the browser's process tree summed from /proc samples
#
# Loads bench/web_bench.py and feeds its accounting made-up samples of
# /proc: processes that start, end and are reaped between two samples, a
# reading that a process's end cuts in two, and figures no browser can
# reach, which must stop the benchmark instead of becoming a row.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH="$here/lib" /usr/bin/python3 - "$here/../bench" <<'PY'
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import web_bench as wb

failures = []
def check(what, got, want):
    if got != want:
        failures.append('%s: got %r, wanted %r' % (what, got, want))

# A stat line's name may hold spaces and parentheses.
check('parse_stat', wb.parse_stat('42 (Web Content (x) 1) S 7 42 42 0 -1 4194560 1 0 0 0 110 20 5 3 20 0 1'),
      (7, 130, 8))

# Samples as {pid: (parent, own ticks, reaped children's ticks)}; root 10
# is the browser, 11 its zygote, 12 and 13 renderers; 99 is no kin of it.
# (name, first sample, second sample, ticks used between them)
CASES = [
    ('the tree grows', {10: (1, 100, 0), 11: (10, 5, 0), 12: (11, 50, 0), 99: (1, 500, 0)},
     {10: (1, 110, 0), 11: (10, 5, 0), 12: (11, 70, 0), 99: (1, 900, 0)}, 30),
    ('a renderer ends and its zygote reaps it', {10: (1, 100, 0), 11: (10, 5, 0), 12: (11, 50, 0), 13: (11, 7, 0)},
     {10: (1, 100, 0), 11: (10, 5, 60), 13: (11, 9, 0)}, 12),
    ('a renderer starts between the samples', {10: (1, 100, 0), 11: (10, 5, 0)},
     {10: (1, 100, 0), 11: (10, 5, 0), 13: (11, 4, 0)}, 4),
    ('a grandchild of a process outside the tree', {10: (1, 100, 0), 99: (1, 1, 0), 98: (99, 3, 0)},
     {10: (1, 101, 0), 99: (1, 1, 0), 98: (99, 300, 0)}, 1),
]
for name, first, second, used in CASES:
    check(name, wb.tree_ticks(wb.tree_of(second, 10)) - wb.tree_ticks(wb.tree_of(first, 10)), used)
check('a root that is gone', wb.tree_of({11: (10, 5, 0)}, 10), {})

# The reading of /proc goes on until two readings agree: one cut by a
# renderer's end (its own figure gone, its zygote's reaped figure not yet
# grown) is read again.
readings = iter([
    {10: (1, 100, 0), 11: (10, 5, 0), 12: (11, 50, 0)},
    {10: (1, 100, 0), 11: (10, 5, 0)},                    # 12 gone, not yet counted in 11
    {10: (1, 100, 0), 11: (10, 5, 51)},
    {10: (1, 100, 0), 11: (10, 5, 51)},
])
check('a reading cut by an end', wb.sample_tree_ticks(10, read=lambda: next(readings)), 156)
try:
    wb.sample_tree_ticks(10, read=iter([{10: (1, n, n)} for n in range(100)]).__next__, tries=5)
    failures.append('a tree that never settles was taken')
except RuntimeError:
    pass

# The real /proc: this process's own tree holds itself, and its CPU only grows.
me = os.getpid()
t0 = wb.sample_tree_ticks(me)
sum(i * i for i in range(2000000))
check('this process in its own tree', me in wb.tree_of(wb.read_procs(), me), True)
check('its CPU does not shrink', wb.sample_tree_ticks(me) >= t0, True)

# (ticks before, after, seconds, cores, per cent of a core or None for an error)
for t0, t1, seconds, cores, want in [(0, 400, 8.0, 4, 50.0), (100, 100 + 8 * 4 * 100, 8.0, 4, 400.0),
                                     (500, 300, 8.0, 4, None), (500, 500, 8.0, 4, None),
                                     (0, 8 * 4 * 100 + 50, 8.0, 4, None)]:
    try:
        got = wb.cpu_percent(t0, t1, seconds, cores, clk_tck=100)
    except RuntimeError:
        got = None
    check('cpu_percent(%d, %d, %g, %d)' % (t0, t1, seconds, cores), got, want)

if failures:
    print('web_bench_test: FAIL:\n  ' + '\n  '.join(failures))
    sys.exit(1)
print('web_bench_test: all passed')
PY
