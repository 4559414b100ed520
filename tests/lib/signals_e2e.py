#!/usr/bin/python3
"""signals_e2e.py -- a signal that ends mazesim mid-run leaves no temporary file and every target as it was.

Usage: signals_e2e.py [--only SIGNAL --status N] PROGRAM [ARG...]
  PROGRAM ARG... runs mazesim: build/mazesim, node build-web/mazesim.js, or wine64 mazesim.exe;
  --only SIGNAL --status N: that signal alone, and the status it must end with (Wine turns
  SIGINT into Ctrl-C, which ends a program with STATUS_CONTROL_C_EXIT, 58 in its low byte)

Each case starts mazesim on a long run that writes a trace and a PNG, both to
files or the trace to a pipe that this script reads, waits until the trace
has grown past a megabyte (so the temporary files exist and are being
written), then ends it: by the signal sent, or for the pipe's SIGPIPE by
closing the pipe's reading end. The process must end by that signal, and the
folder must hold exactly the two targets, byte for byte as before.
Prints one line per failure and exits 1 when there is any.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

GROWN = 1 << 20
SIGNALS = ["SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGPIPE", "SIGUSR1", "SIGUSR2"]
KEPT = {"keep.jsonl": b'{"kept":"trace"}\n', "keep.png": b"not really a PNG\n"}


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def trace_size(folder):
    sizes = [os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder) if n.startswith(".keep.jsonl.")]
    return max(sizes, default=0)


def run_case(program, sig_name, sink, want=None):
    sig = getattr(signal, sig_name)
    want = -sig if want is None else want
    with tempfile.TemporaryDirectory() as folder:
        for name, data in KEPT.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        trace = "-" if sink == "pipe" else "keep.jsonl"
        command = program + ["--seed", "1", "--ticks", "100000000", "--trace", trace, "--png", "keep.png"]
        proc = subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=no_core)
        deadline = time.monotonic() + 60
        grown = 0
        while grown < GROWN and time.monotonic() < deadline and proc.poll() is None:
            if sink == "pipe":
                grown += len(proc.stdout.read1(65536))
            else:
                time.sleep(0.02)
                grown = trace_size(folder)
        if proc.poll() is not None or grown < GROWN:
            proc.kill()
            proc.wait()
            return [f"the run ended or stalled before its trace grew (status {proc.returncode}, "
                    f"{grown} bytes): {proc.stderr.read().decode(errors='replace').strip()}"]
        if sig == signal.SIGPIPE and sink == "pipe":
            proc.stdout.close()
        else:
            proc.send_signal(sig)
            if sink == "pipe":
                # Kept flowing, so that the run is writing when the signal comes.
                while proc.stdout.read1(65536):
                    pass
        try:
            status = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return ["did not end within 30 s of the signal"]
        problems = []
        if status != want:
            problems.append(f"status {status}, wanted {want}: {proc.stderr.read().decode(errors='replace').strip()}")
        left = sorted(os.listdir(folder))
        if left != sorted(KEPT):
            problems.append(f"the folder holds {left}")
        for name, data in KEPT.items():
            path = os.path.join(folder, name)
            if os.path.exists(path) and open(path, "rb").read() != data:
                problems.append(f"{name} was changed")
        for stream in (proc.stdout, proc.stderr):
            if not stream.closed:
                stream.close()
        return problems


def failures(program, signals=SIGNALS, want=None):
    """One line per failed case of the table, for PROGRAM ARG... (absolute paths)."""
    found = []
    for sig_name in signals:
        for sink in ("files", "pipe"):
            found += [f"{sig_name} with the trace to {sink}: {p}" for p in run_case(program, sig_name, sink, want)]
    return found


def main():
    # The runs start in folders of their own: paths named here are made absolute.
    args = sys.argv[1:]
    signals, want = SIGNALS, None
    if args[:1] == ["--only"] and len(args) > 4 and args[2] == "--status":
        signals, want, args = [args[1]], int(args[3]), args[4:]
    program = [os.path.abspath(a) if os.path.exists(a) else a for a in args]
    if not program:
        sys.exit(__doc__)
    found = failures(program, signals, want)
    for problem in found:
        print(f"signals_e2e: FAIL: {problem}")
    if found:
        sys.exit(1)
    print(f"signals_e2e: ok ({', '.join(signals)}; trace to files and to a pipe)")


if __name__ == "__main__":
    main()
