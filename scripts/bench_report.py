#!/usr/bin/env python3
"""Reads the benchmark's JSON output of one or more passes; prints ours beside
Crypto++ and OpenSSL with the ratio ours/theirs, the file run against the
ciphers in memory, Ostrel's text coding in its window, and draws the chart
(SVG).

    bench_report.py CHART.svg PASS.json [PASS.json ...] [bench-base-N.json ...]

Files named bench-base-N.json and bench-now-N.json hold an earlier build's
library rows of pass N and ours again, run one right after the other
(scripts/bench.sh with BASELINE=); each row then gives the ratio now/before.

In each pass every row ran ours and the peers' side by side, so each pass
gives one ratio per pair; a row shows the median of those ratios and their
spread (least..greatest) and is flagged only when the whole spread is below
its target.
"""
import json
import math
import os
import statistics
import sys
from collections import OrderedDict

PEERS = ["Crypto++", "OpenSSL"]
# The least ratio ours/theirs we accept against each peer, and for rows
# where every library runs the processor's own instructions.
TARGET = {"Crypto++": 1.0, "OpenSSL": 0.9}
TARGET_BY_ALGORITHM = {"SHA1": 0.97}
# Ours against an earlier build of ours: the least ratio before a row is flagged.
BEFORE, NOW = "before", "now"
BEFORE_TARGET = 0.95
# File runs: (row, what it is measured against, rate compared, least ratio).
# An earlier build's run is timed from its start to its end: "whole" rates
# time ours the same way.
FILE_RUN_RATIOS = [
    ("filerun/file/256MiB", "filerun/memory/256MiB", "MB/s", 0.9),
    ("filerun/folder/1000x1MiB", "filerun/file/256MiB", "MB/s", 0.85),
    ("filerun/folder/10000x1KiB", "filerun/baseline/10000x1KiB", "whole files/s", 1.3),
    ("filerun/folder/1000x1MiB", "filerun/baseline/1000x1MiB", "whole files/s", None),
    ("brenvik/window/file/256MiB", "filerun/file/256MiB", "MB/s", 0.95),
    ("brenvik/window/folder/1000x1MiB", "filerun/folder/1000x1MiB", "MB/s", None),
    ("brenvik/window/folder/10000x1KiB", "filerun/folder/10000x1KiB", "files/s", None),
]
# Ostrel's text coding: the most seconds for each command and peak MiB.
TEXT_RUN_TARGET = {"1MiB": (0.3, None), "32MiB": (4.0, 800.0)}


def clean(name):
    """The name as registered, without the run options the library appends."""
    keep = [p for p in name.split("/") if not (p.startswith("iterations:") or p in ("manual_time", "real_time")
                                             or p.startswith("min_time:") or p.startswith("repeats:"))]
    return "/".join(keep)


def load(path):
    """One pass: run name -> entry, in the order of registration, and the
    run's context (the machine's load when it started, the build)."""
    with open(path) as f:
        data = json.load(f)
    runs = OrderedDict()
    for b in data["benchmarks"]:
        if b.get("run_type") != "aggregate":
            runs.setdefault(clean(b.get("run_name", b["name"])), b)
    context = data.get("context", {})
    return runs, context


def rate(b):
    """MB/s (10^6 bytes), or set-ups per second for key set-up."""
    if "bytes_per_second" in b:
        return b["bytes_per_second"] / 1e6
    return b.get("items_per_second", 0.0)


def spread(values):
    """(median, least, greatest)."""
    return statistics.median(values), min(values), max(values)


def rows(passes):
    """(kind, algorithm, operation) -> {library: [rate of each pass, None
    where it did not run]}, and the labels; in the order of the first pass."""
    table, labels = OrderedDict(), {}
    for i, runs in enumerate(passes):
        for name, b in runs.items():
            parts = name.split("/")
            if parts[0] in ("filerun", "brenvik", "ostrel") or len(parts) < 3:
                continue
            if len(parts) == 3:  # hash/NAME/library, keysetup/NAME/library
                kind, alg, lib = parts
                op = "Init" if kind == "keysetup" else "feed"
            else:
                kind, alg, op, lib = parts[:4]
            rates = table.setdefault((kind, alg, op), OrderedDict()).setdefault(lib, [None] * len(passes))
            rates[i] = rate(b)
            if b.get("label"):
                labels[(kind, alg, op, lib)] = b["label"]
    return table, labels


def pair_ratios(a, b):
    """a[i] / b[i] for the passes where both ran."""
    return [x / y for x, y in zip(a, b) if x is not None and y]


def fmt(v):
    if v >= 10000:
        return "%.0fk" % (v / 1000)
    if v >= 100:
        return "%.0f" % v
    return "%.1f" % v


def median_of(values):
    present = [v for v in values if v is not None]
    return statistics.median(present) if present else 0.0


def report_rows(passes, lines, short):
    table, labels = rows(passes)
    head = "%-8s %-12s %-9s %9s" % ("kind", "algorithm", "operation", "ours")
    columns = PEERS + ([BEFORE] if any(BEFORE in libs for libs in table.values()) else [])
    for p in columns:
        head += " %9s %16s" % (p, "ratio (spread)")
    lines.append(head + "  note")
    lines.append("(MB/s, key set-ups per second for keysetup, medians of the passes; ratio = median of the"
                 " per-pass ratios ours/theirs with their least..greatest; ! = the whole spread below target:"
                 " %.2f against Crypto++, %.2f against OpenSSL, %s; %.2f against the earlier build, before)"
                 % (TARGET["Crypto++"], TARGET["OpenSSL"],
                    ", ".join("%s %.2f" % kv for kv in TARGET_BY_ALGORITHM.items()), BEFORE_TARGET))
    for (kind, alg, op), libs in table.items():
        if "ours" not in libs:
            continue
        line = "%-8s %-12s %-9s %9s" % (kind, alg, op, fmt(median_of(libs["ours"])))
        notes = []
        for p in columns:
            ratios = pair_ratios(libs.get(NOW if p == BEFORE else "ours", []), libs.get(p, []))
            if not ratios:
                line += " %9s %16s" % ("-", "")
                continue
            mid, lo, hi = spread(ratios)
            target = BEFORE_TARGET if p == BEFORE else TARGET_BY_ALGORITHM.get(alg, TARGET[p])
            below = hi < target
            line += " %9s %5.2f %4.2f..%4.2f%s" % (fmt(median_of(libs[p])), mid, lo, hi, "!" if below else " ")
            if (kind, alg, op, p) in labels:
                notes.append("%s: %s" % (p, labels[(kind, alg, op, p)]))
            if below:
                short.append("%s %s %s against %s: %.2f (%.2f..%.2f)" % (kind, alg, op, p, mid, lo, hi))
        lines.append(line + ("  " + "; ".join(sorted(set(notes))) if notes else ""))
    return table


def runs_named(passes, prefix):
    """name -> [entry of each pass where it ran], for names under prefix."""
    found = OrderedDict()
    for runs in passes:
        for name, b in runs.items():
            if name.startswith(prefix):
                found.setdefault(name, []).append(b)
    return found


def files_per_second(b):
    return b.get("Files_per_s", 0.0)


MEASURES = {"MB/s": rate, "files/s": files_per_second, "whole files/s": lambda b: b.get("Whole_files_per_s", 0.0)}


def report_file_runs(passes, lines, short):
    lines.append("File runs (Q128 then Blowfish through an intermediate file, the file program's own routine;"
                 " brenvik/window: through its window; filerun/baseline: an earlier build's folder run):")
    found = runs_named(passes, "filerun/")
    found.update(runs_named(passes, "brenvik/"))
    for name, bs in found.items():
        line = "  %-34s %7.1f MB/s %8.1f files/s  peak memory %6.1f MiB  for %7.2f s" % (
            name, statistics.median(rate(b) for b in bs), statistics.median(files_per_second(b) for b in bs),
            max(b.get("PeakRSS_MiB", 0.0) for b in bs), statistics.median(b.get("real_time", 0.0) for b in bs) / 1000)
        lines.append(line)
    lines.append("Ratios of the same pass (median, least..greatest; ! = the whole spread below target):")
    for name, base, unit, target in FILE_RUN_RATIOS:
        measure = MEASURES[unit]
        ratios = [measure(r[name]) / measure(r[base]) for r in passes
                  if name in r and base in r and measure(r[base])]
        if not ratios:
            continue
        mid, lo, hi = spread(ratios)
        below = target is not None and hi < target
        lines.append("  %-34s / %-30s %s %.2f (%.2f..%.2f)%s%s" % (
            name, base, unit, mid, lo, hi, "  target %.2f" % target if target is not None else "", " !" if below else ""))
        if below:
            short.append("%s against %s: %.2f (%.2f..%.2f)" % (name, base, mid, lo, hi))


def report_text_runs(passes, lines, short):
    found = runs_named(passes, "ostrel/")
    if not found:
        return
    lines.append("Ostrel's text coding in its window (seconds for the command and the window painted after it,"
                 " medians with least..greatest; peak memory of the whole run):")
    for name, bs in found.items():
        if "/paste-line/" in name:
            # A pasted long line: the idle window takes no measurable share of a
            # core and a typed key is painted within 100 ms.
            idle = spread([b.get("IdleCpu_core", 0.0) for b in bs])
            key = spread([b.get("Key_ms", 0.0) for b in bs])
            line = "  %-34s idle %.3f core (%.3f..%.3f)  key painted after %.1f ms (%.1f..%.1f)" % (
                name, idle[0], idle[1], idle[2], key[0], key[1], key[2])
            if idle[1] >= 0.05 or key[1] >= 100:
                line += " !"
                short.append("%s: idle %.3f core, key %.1f ms" % (name, idle[0], key[0]))
            lines.append(line)
            continue
        enc = spread([b.get("Encrypt_s", 0.0) for b in bs])
        dec = spread([b.get("Decrypt_s", 0.0) for b in bs])
        peaks = [b.get("PeakRSS_MiB", 0.0) for b in bs]
        line = "  %-20s encrypt %6.3f s (%.3f..%.3f)  decrypt %6.3f s (%.3f..%.3f)  peak memory %6.1f MiB" % (
            name, enc[0], enc[1], enc[2], dec[0], dec[1], dec[2], max(peaks))
        seconds, mib = TEXT_RUN_TARGET.get(name.split("/")[-1], (None, None))
        missed = []
        if seconds is not None and enc[1] >= seconds:
            missed.append("encrypt %.3f s" % enc[0])
        if seconds is not None and dec[1] >= seconds:
            missed.append("decrypt %.3f s" % dec[0])
        if mib is not None and min(peaks) >= mib:
            missed.append("peak %.0f MiB" % max(peaks))
        if missed:
            line += " !"
            short.append("%s: %s" % (name, ", ".join(missed)))
        lines.append(line)


def report(passes, contexts):
    short, lines = [], []
    builds = sorted(set(c.get("vx_build", "not known") for c in contexts))
    lines.append("Build measured: %s" % "; ".join(builds))
    loads = [c.get("load_avg", []) for c in contexts]
    lines.append("%d pass(es); load at the start of each: %s" % (
        len(passes), "; ".join(" ".join("%.1f" % v for v in l) for l in loads if l) or "not known"))
    table = report_rows(passes, lines, short)
    lines.append("")
    report_file_runs(passes, lines, short)
    lines.append("")
    report_text_runs(passes, lines, short)
    lines.append("")
    if short:
        lines.append("Below target:")
        lines.extend("  " + s for s in short)
    else:
        lines.append("Every row meets its target.")
    return "\n".join(lines), table


COLOURS = {"ours": "#1f6fb4", "Crypto++": "#e08a1e", "OpenSSL": "#3a9a48"}


def chart(table, passes, path):
    """Horizontal bars on a log scale: every compared operation in MB/s."""
    groups = []
    for (kind, alg, op), libs in table.items():
        if kind == "keysetup" or "ours" not in libs or not any(p in libs for p in PEERS):
            continue
        groups.append(("%s %s" % (alg, op if kind != "hash" else ""),
                       {lib: (median_of(rates), "") for lib, rates in libs.items()}))
    for name in ("filerun/memory/256MiB", "filerun/file/256MiB"):
        bs = runs_named(passes, name).get(name)
        if bs:
            label = "two stages " + ("in memory" if "memory" in name else "file run")
            groups.append((label, {"ours": (statistics.median(rate(b) for b in bs), "")}))
    if not groups:
        return
    bar, gap, left, top, width = 7, 8, 170, 50, 560
    values = [v for _, libs in groups for v, _ in libs.values() if v > 0]
    lo = 10 ** math.floor(math.log10(min(values)))
    hi = 10 ** math.ceil(math.log10(max(values)))
    span = math.log10(hi) - math.log10(lo)

    def x(v):
        return left + width * (math.log10(max(v, lo)) - math.log10(lo)) / span

    y = top
    out = []
    for label, libs in groups:
        present = [lib for lib in ["ours"] + PEERS if lib in libs]
        h = len(present) * bar
        out.append('<text x="%d" y="%.1f" text-anchor="end" font-size="10" dominant-baseline="middle">%s</text>'
                   % (left - 6, y + h / 2, label.strip()))
        for lib in present:
            v = libs[lib][0]
            out.append('<rect x="%d" y="%d" width="%.1f" height="%d" fill="%s"><title>%s %s: %.1f MB/s</title></rect>'
                       % (left, y, x(v) - left, bar - 1, COLOURS[lib], label.strip(), lib, v))
            y += bar
        y += gap
    height = y + 30
    grid = []
    d = lo
    while d <= hi * 1.0001:
        gx = x(d)
        grid.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ccc"/>' % (gx, top - 5, gx, y))
        grid.append('<text x="%.1f" y="%d" text-anchor="middle" font-size="10">%s</text>' % (gx, y + 14, fmt(d)))
        d *= 10
    legend = []
    for i, lib in enumerate(["ours"] + PEERS):
        legend.append('<rect x="%d" y="22" width="10" height="10" fill="%s"/>' % (left + i * 100, COLOURS[lib]))
        legend.append('<text x="%d" y="31" font-size="11">%s</text>' % (left + i * 100 + 14, lib))
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif">'
           % (left + width + 30, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="10" y="14" font-size="13" font-weight="bold">Throughput in MB/s (log scale), median of the passes'
           '</text>'] + legend + grid + out + [
           '<text x="%d" y="%d" text-anchor="middle" font-size="10">MB/s</text>' % (left + width / 2, y + 27),
           '</svg>']
    with open(path, "w") as f:
        f.write("\n".join(svg) + "\n")


def pass_number(path):
    digits = "".join(c for c in path.rsplit("-", 1)[-1] if c.isdigit())
    return int(digits) if digits else 0


def add_before(passes, paths, pair_paths):
    """Puts the rows of ours of each bench-base-N and bench-now-N file, as
    libraries "before" and "now", into the pass of ours with the same number."""
    by_number = {pass_number(p): runs for p, runs in zip(paths, passes)}
    for path in pair_paths:
        runs = by_number.get(pass_number(path))
        if runs is None:
            continue
        lib = BEFORE if os.path.basename(path).startswith("bench-base-") else NOW
        for name, b in load(path)[0].items():
            if name.endswith("/ours"):
                runs[name[:-len("ours")] + lib] = b


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    paths = [p for p in sys.argv[2:] if not os.path.basename(p).startswith(("bench-base-", "bench-now-"))]
    loaded = [load(p) for p in paths]
    passes = [runs for runs, _ in loaded]
    add_before(passes, paths, [p for p in sys.argv[2:] if p not in paths])
    text, table = report(passes, [l for _, l in loaded])
    print(text)
    chart(table, passes, sys.argv[1])
    print("\nChart: %s" % sys.argv[1])


if __name__ == "__main__":
    main()
