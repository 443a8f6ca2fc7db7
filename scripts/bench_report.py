#!/usr/bin/env python3
"""Reads the benchmark's JSON output; prints ours beside Crypto++ and OpenSSL
with the ratio ours/theirs, the file run against the ciphers in memory, and
draws the chart (SVG).

    bench_report.py RESULTS.json CHART.svg
"""
import json
import math
import sys
from collections import OrderedDict

PEERS = ["Crypto++", "OpenSSL"]
# The least ratio ours/theirs we accept against each peer.
TARGET = {"Crypto++": 1.0, "OpenSSL": 0.8}
FILE_RUN_TARGET = 0.9


def clean(name):
    """The name as registered, without the run options the library appends."""
    keep = [p for p in name.split("/") if not (p.startswith("iterations:") or p in ("manual_time", "real_time")
                                             or p.startswith("min_time:") or p.startswith("repeats:"))]
    return "/".join(keep)


def load(path):
    """Median of every benchmark (or its only run when there are no
    repetitions): run name -> entry."""
    with open(path) as f:
        data = json.load(f)
    plain, medians = OrderedDict(), OrderedDict()
    for b in data["benchmarks"]:
        name = clean(b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            plain.setdefault(name, b)
    for name, b in medians.items():
        plain[name] = b
    # Repetitions run in random order; report in the order of registration.
    ordered = OrderedDict(sorted(plain.items(), key=lambda kv: (kv[1].get("family_index", 0),
                                                               kv[1].get("per_family_instance_index", 0))))
    return data.get("context", {}), ordered


def rate(b):
    """MB/s (10^6 bytes), or set-ups per second for key set-up."""
    if "bytes_per_second" in b:
        return b["bytes_per_second"] / 1e6
    return b.get("items_per_second", 0.0)


def rows(results):
    """(kind, algorithm, operation) -> {library: (rate, label)}, in order."""
    table = OrderedDict()
    for name, b in results.items():
        parts = name.split("/")
        if parts[0] == "filerun" or len(parts) < 3:
            continue
        if len(parts) == 3:  # hash/NAME/library, keysetup/NAME/library
            kind, alg, lib = parts
            op = "Init" if kind == "keysetup" else "feed"
        else:
            kind, alg, op, lib = parts[:4]
        table.setdefault((kind, alg, op), {})[lib] = (rate(b), b.get("label", ""))
    return table


def fmt(v):
    if v >= 10000:
        return "%.0fk" % (v / 1000)
    if v >= 100:
        return "%.0f" % v
    return "%.1f" % v


def report(results):
    table = rows(results)
    short = []
    lines = []
    head = "%-8s %-12s %-9s %9s" % ("kind", "algorithm", "operation", "ours")
    for p in PEERS:
        head += " %9s %7s" % (p, "ratio")
    lines.append(head + "  note")
    lines.append("(MB/s, key set-ups per second for keysetup; ratio = ours/theirs, ! = below its target:"
                 " %.1f against Crypto++, %.1f against OpenSSL)" % (TARGET["Crypto++"], TARGET["OpenSSL"]))
    for (kind, alg, op), libs in table.items():
        if "ours" not in libs:
            continue
        ours = libs["ours"][0]
        line = "%-8s %-12s %-9s %9s" % (kind, alg, op, fmt(ours))
        notes = []
        for p in PEERS:
            if p in libs:
                theirs, label = libs[p]
                ratio = ours / theirs if theirs else float("inf")
                mark = "!" if ratio < TARGET[p] else " "
                line += " %9s %6.2f%s" % (fmt(theirs), ratio, mark)
                if label:
                    notes.append("%s: %s" % (p, label))
                if ratio < TARGET[p]:
                    short.append("%s %s %s against %s: %.2f" % (kind, alg, op, p, ratio))
            else:
                line += " %9s %7s" % ("-", "")
        lines.append(line + ("  " + "; ".join(sorted(set(notes))) if notes else ""))

    lines.append("")
    lines.append("File run (Q128 then Blowfish through an intermediate file) against both ciphers in memory:")
    mem = results.get("filerun/memory/256MiB")
    for name, b in results.items():
        if not name.startswith("filerun/"):
            continue
        peak = b.get("PeakRSS_MiB", 0.0)
        line = "  %-22s %7.1f MB/s  peak memory %6.1f MiB  CPU %6.2f s for %6.2f s" % (
            name, rate(b), peak, b.get("CPU_s", 0.0), b.get("real_time", 0.0) / 1000)
        if mem and name.startswith("filerun/file/") and name.endswith("/256MiB"):
            ratio = rate(b) / rate(mem)
            line += "  file/memory %.2f%s" % (ratio, "" if ratio >= FILE_RUN_TARGET else " !")
            if mem.get("CPU_s") and b.get("CPU_s"):
                line += " (by CPU time %.2f)" % (mem["CPU_s"] / b["CPU_s"])
            if ratio < FILE_RUN_TARGET:
                short.append("file run against memory: %.2f" % ratio)
        lines.append(line)
    lines.append("")
    if short:
        lines.append("Below target:")
        lines.extend("  " + s for s in short)
    else:
        lines.append("Every ratio meets its target.")
    return "\n".join(lines), table


COLOURS = {"ours": "#1f6fb4", "Crypto++": "#e08a1e", "OpenSSL": "#3a9a48"}


def chart(table, results, path):
    """Horizontal bars on a log scale: every compared operation in MB/s."""
    groups = []
    for (kind, alg, op), libs in table.items():
        if kind == "keysetup" or "ours" not in libs or not any(p in libs for p in PEERS):
            continue
        groups.append(("%s %s" % (alg, op if kind != "hash" else ""), libs))
    for name in ("filerun/memory/256MiB", "filerun/file/256MiB"):
        if name in results:
            label = "two stages " + ("in memory" if "memory" in name else "file run")
            groups.append((label, {"ours": (rate(results[name]), "")}))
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
           '<text x="10" y="14" font-size="13" font-weight="bold">Throughput in MB/s (log scale), median of the runs'
           '</text>'] + legend + grid + out + [
           '<text x="%d" y="%d" text-anchor="middle" font-size="10">MB/s</text>' % (left + width / 2, y + 27),
           '</svg>']
    with open(path, "w") as f:
        f.write("\n".join(svg) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, results = load(sys.argv[1])
    text, table = report(results)
    print(text)
    chart(table, results, sys.argv[2])
    print("\nChart: %s" % sys.argv[2])


if __name__ == "__main__":
    main()
