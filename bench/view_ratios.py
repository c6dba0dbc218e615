#!/usr/bin/env python3
"""Frame costs as ratios to the floors measured in the same run of bench_view.

Runs bench_view several times, each with several repetitions of every benchmark in a random
order, and takes each invocation's medians. Each frame is divided by each floor of the same
invocation (the fill and copy of the buffer in a loop placed alike in every build, the same loop
at each placement against a 64-byte boundary, and the C library's byte fill and copy), and the
figures are printed as min / median / max over the invocations.

    bench/view_ratios.py [--runs 5] [--repetitions 5] [--min-time 0.1] [--filter REGEX]
                         BENCH_VIEW [OTHER_BENCH_VIEW]

RenderInPlay/nothing_changed is what a frame in play costs whatever it paints; the other frames in
play are shown with the tiles they paint and their time beyond it per tile.

With a second program (the same benchmark built from other sources) the two are run in turn and
shown side by side, the first as "A" and the second as "B".
"""

import argparse
import json
import statistics
import subprocess
import sys

FLOORS = ["FillAndCopy", "MemsetAndCopy"]
PLACED = "FillAndCopyLoopAt/"
FULL = "RenderBusiestFrame"
UNCHANGED = "RenderInPlay/nothing_changed"
FILTER = "FillAndCopy|MemsetAndCopy|Render"


def run_once(program, repetitions, min_time, only):
    command = [
        program,
        "--benchmark_filter=" + (only or FILTER),
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
        "--benchmark_min_time=%g" % min_time,
        "--benchmark_format=json",
    ]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    medians = {}
    tiles = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name = entry["run_name"]
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
        medians[name] = entry["real_time"] * scale
        if "tiles_per_frame" in entry:
            tiles[name] = entry["tiles_per_frame"]
    return medians, tiles


def spread(values):
    return "%8.3f / %8.3f / %8.3f" % (min(values), statistics.median(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="+", metavar="BENCH_VIEW")
    parser.add_argument("--runs", type=int, default=5, help="invocations of each program")
    parser.add_argument("--repetitions", type=int, default=5, help="repetitions per invocation")
    parser.add_argument("--min-time", type=float, default=0.1, help="seconds per repetition")
    parser.add_argument("--filter", help="only the benchmarks matching this regular expression")
    args = parser.parse_args()
    if len(args.programs) > 2:
        parser.error("one or two programs")

    labels = ["A", "B"][: len(args.programs)]
    runs = {label: [] for label in labels}
    for run in range(args.runs):
        for label, program in zip(labels, args.programs):
            print("run %d of %d: %s" % (run + 1, args.runs, label), file=sys.stderr)
            runs[label].append(run_once(program, args.repetitions, args.min_time, args.filter))

    for label, program in zip(labels, args.programs):
        print("%s: %s (%d runs x %d repetitions, min / median / max over runs)"
              % (label, program, args.runs, args.repetitions))
    print()

    names = [name for name in runs[labels[0]][0][0]]
    floors = [n for n in FLOORS if n in names] + sorted(
        (n for n in names if n.startswith(PLACED)), key=lambda n: int(n[len(PLACED):]))
    frames = [n for n in names if n.startswith("Render")]

    def rows(title, figure, keys):
        print(title)
        for key in keys:
            for label in labels:
                values = [figure(medians, tiles, key) for medians, tiles in runs[label]]
                values = [v for v in values if v is not None]
                if values:
                    print("  %-40s %s  %s" % (key, label, spread(values)))
        print()

    rows("time (us)", lambda m, t, k: m[k] / 1000 if k in m else None, floors + frames)
    for floor in floors:
        rows("%s / %s" % (FULL, floor),
             lambda m, t, k, f=floor: m[FULL] / m[f] if FULL in m and f in m else None, [FULL])
    in_play = [n for n in frames if n.startswith("RenderInPlay/") and n != UNCHANGED]
    rows("tiles painted per frame", lambda m, t, k: t.get(k), frames)
    rows("frames in play: (time - %s) per tile painted (us)" % UNCHANGED,
         lambda m, t, k: (m[k] - m[UNCHANGED]) / 1000 / t[k]
         if UNCHANGED in m and t.get(k) else None, in_play)


if __name__ == "__main__":
    main()
