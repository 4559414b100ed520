#!/usr/bin/env bash
# bench_report_test.sh -- the benchmark table judges each figure as it prints it
#
# Loads scripts/bench-report as a module and builds rows from figures that lie
# just either side of their targets once rounded as the table rounds them.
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
def expect(row, shown, met):
    if row[3] != shown or row[5] != met:
        failures.append('%r: shows %r, met %r; wanted %r, %r' % (row[0], row[3], row[5], shown, met))

# (value, floor, shown difference, met) against "≤ +1 ms" with two decimals.
for value, floor, shown, met in [(11.004, 10.0, '+1.00 ms', 'yes'), (11.006, 10.0, '+1.01 ms', 'no'),
                                 (10.2, 10.0, '+0.20 ms', 'yes'), (9.5, 10.0, '-0.50 ms', 'yes')]:
    expect(report.diff_row('tick', value, floor, ' ms', '%.2f', '≤ +1 ms', 1.0), shown, met)
# (ratio, shown, met) against "≤ 0.25×".
for ratio, shown, met in [(0.254, '0.25×', 'yes'), (0.256, '0.26×', 'no'), (0.1, '0.10×', 'yes')]:
    expect(report.ratio_row('compose', (ratio * 100.0, 100.0, ratio), '≤ 0.25×', 0.25), shown, met)
# A figure only reported is never judged a miss; one not built always is.
expect(report.ratio_row('server', (30.0, 10.0, 3.0), 'report', None), '3.00×', 'yes')
expect(report.ratio_row('missing', None, '≤ 0.5×', 0.5), '—', 'no')

if failures:
    print('bench_report_test: FAIL:\n  ' + '\n  '.join(failures))
    sys.exit(1)
print('bench_report_test: all passed')
PY
