#!/usr/bin/env bash
# bench_report_test.sh -- the benchmark table judges each figure as it prints it
#
# Loads scripts/bench-report as a module and builds rows from figures that lie
# just either side of their targets once rounded as the table rounds them; the
# targets print from their limits; the table has one line of six cells a row.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/../scripts/bench-report" <<'PY'
import importlib.machinery
import importlib.util
import sys

loader = importlib.machinery.SourceFileLoader('bench_report', sys.argv[1])
spec = importlib.util.spec_from_loader('bench_report', loader)
report = importlib.util.module_from_spec(spec)
loader.exec_module(report)

failures = []
def expect(line, shown, met):
    if line[3] != shown or line[5] != met:
        failures.append('%r: shows %r, met %r; wanted %r, %r' % (line[0], line[3], line[5], shown, met))

# (value, floor, shown difference, met) against "≤ +1 ms" with two decimals.
tick = report.Row('tick', 'tick', 'a sleep', report.diff_cells(' ms', '%.2f'), report.at_most_more(1, unit=' ms'))
for value, floor, shown, met in [(11.004, 10.0, '+1.00 ms', 'yes'), (11.006, 10.0, '+1.01 ms', 'no'),
                                 (10.2, 10.0, '+0.20 ms', 'yes'), (9.5, 10.0, '-0.50 ms', 'yes')]:
    expect(tick.line((value, floor)), shown, met)
# (ratio, shown, met) against "≤ 0.25×".
compose = report.Row('compose', 'compose', 'memset', report.ratio_cells(), report.at_most(0.25, unit='×'))
for ratio, shown, met in [(0.254, '0.25×', 'yes'), (0.256, '0.26×', 'no'), (0.1, '0.10×', 'yes')]:
    expect(compose.line((ratio * 100.0, 100.0, ratio)), shown, met)
# A figure only reported is never judged a miss; one not built always is.
server = report.Row('server', 'server', 'a window', report.ratio_cells(), report.REPORT)
expect(server.line((30.0, 10.0, 3.0)), '3.00×', 'yes')
missing = report.Row('missing', 'missing', 'a window', report.ratio_cells(), report.at_most(0.5, unit='×'))
expect(missing.line(None), '—', 'no')
# A floor of nothing or less, or a figure below nothing, is a failed
# measurement: no ratio, and a miss whatever the ratio came out as.
for value, floor, ratio in [(35.1, -88.4, 0.0), (35.1, 0.0, 0.0), (-1.0, 10.0, -0.1)]:
    expect(compose.line((value, floor, ratio)), 'no ratio', 'no')
expect(server.line((0.5, 0.0, 0.0)), 'no ratio', 'yes')
# A figure with two limits meets its target only when both differences, as
# printed, meet theirs; an aim is judged as a target is.
paced = report.Row('paced', 'paced', '30 ms', report.paced_cells, report.at_most_more(1, 3, unit=' ms'))
for median, p99, shown, met in [(31.004, 33.004, '+1.00 / +3.00 ms', 'yes'), (31.006, 32.0, '+1.01 / +2.00 ms', 'no'),
                                (30.5, 33.006, '+0.50 / +3.01 ms', 'no')]:
    expect(paced.line((median, p99)), shown, met)
aim = report.Row('aim', 'aim', 'BFS', report.ratio_cells(), report.at_most(3, unit='×', aim=True))
expect(aim.line((3.1, 1.0, 3.1)), '3.10×', 'no')

# Each target is printed from its limits, as the table in README.md shows them.
for target, text in [(report.at_most(0.25, unit='×'), '≤ 0.25×'), (report.at_most(3, unit='×', aim=True), 'report; aim ≤ 3×'),
                     (report.at_most_more(0.3, unit=' ms'), '≤ +0.3 ms'), (report.at_most_more(1, 3, unit=' ms'), '≤ +1 / +3 ms'),
                     (report.at_most(500, unit=' kB'), '≤ 500 kB'), (report.REPORT, 'report')]:
    if target.text() != text:
        failures.append('a target prints as %r, wanted %r' % (target.text(), text))

# The whole table with nothing measured: one line for each row, six cells,
# every figure named once, none met.
lines = report.table({})
if any(len(line) != 6 or line[1] != 'not built' or line[5] != 'no' for line in lines):
    failures.append('the table of nothing measured: %r' % [line for line in lines if len(line) != 6 or line[5] != 'no'])
if len({line[0] for line in lines}) != len(lines):
    failures.append('a figure is named twice')

if failures:
    print('bench_report_test: FAIL:\n  ' + '\n  '.join(failures))
    sys.exit(1)
print('bench_report_test: all passed')
PY
