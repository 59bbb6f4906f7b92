"""Timing helpers for the benchmark scripts: whole processes, several runs, medians."""
import os
import resource
import statistics
import subprocess
import time


def run_times(cmd, runs, **kw):
    """Wall-clock seconds of `runs` runs of cmd (output discarded)."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, **kw)
        times.append(time.perf_counter() - t0)
    return times


def run_interleaved(cmds, runs):
    """Median wall-clock seconds of each command of `cmds` (a dict), run in rounds so that a busy
    moment of the machine hits all of them alike."""
    times = {name: [] for name in cmds}
    for _ in range(runs):
        for name, cmd in cmds.items():
            times[name] += run_times(cmd, 1)
    return {name: statistics.median(t) for name, t in times.items()}


def median(xs):
    return statistics.median(xs)


def peak_rss_mib(cmd):
    """Peak resident memory of one run of cmd, in MiB (from the kernel's accounting)."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execvp(cmd[0], cmd)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss / 1024.0


def report(name, ours, theirs, limit):
    ratio = ours / theirs
    verdict = "ok" if ratio <= limit else "TOO SLOW"
    print(f"{name}: {ours*1000:.1f} ms / {theirs*1000:.1f} ms = {ratio:.3f} (limit {limit:.3g}) {verdict}")
    return ratio <= limit
