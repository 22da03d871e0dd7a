#!/usr/bin/env python3
"""Writes BENCHMARKS.md and its SVG plots from the JSON output of the benchmark programs and the end-to-end runner.

Standard library only. Called by scripts/benchmarks.sh; it can be run again on kept results:
    python3 scripts/benchmark_report.py --results build-bench/benchmark-results --build build-bench \
        --report BENCHMARKS.md --plots docs/benchmarks
Every figure quoted is the median over the repetitions of a benchmark.
"""

import argparse
import json
import math
import os
import platform
import re
import statistics
import subprocess
from pathlib import Path

# What keeps decoding above the C-library baseline, from a perf profile and the two micro-benchmarks above; it holds
# until the decoder's own work changes, so it is written once here rather than derived from a run.
DECODE_BOUND = (
    "\nWhat bounds it (perf profile of `DecodeBenchmark`): the baseline's 177 sine/cosine pairs become the C library's "
    "`sincosf` at about 2.5 ns a pair, while `VectorSinCos`, held below one unit in the last place on SSE2 without fused "
    "multiply-add, costs about 2.9 ns a lane: the quadrant reduction runs in double precision (a single-precision one "
    "accurate enough needs about as many instructions), so the sines and cosines alone already cost more than the whole "
    "baseline. Without them, the header walk through the reflected field list, the gathering of the angles and the two "
    "quaternion products (about 485 ns together) are still above the `ParsePacket` aim of 0.6x, and the frame fill adds "
    "about 160 ns. Meeting the decoding aims would need the engine's looser sine/cosine accuracy or a header walk that "
    "is not a walk over reflection, which the decoder keeps on purpose.\n")

TIME_TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
BARE_COLOUR = "#7f7f7f"
PLUGIN_COLOUR = "#1f5fa8"
AIM_COLOUR = "#c0392b"


# ----------------------------------------------------------------------------------------------------------------------
# Results


class Run:
    """The median of every numeric field over the repetitions of one benchmark run."""

    def __init__(self, name, records):
        self.name = name
        self.base, self.params = parse_run_name(name)
        self.repetitions = len(records)
        self.values = {}
        for key in records[0]:
            numbers = [r[key] for r in records if isinstance(r.get(key), (int, float)) and not isinstance(r.get(key), bool)]
            if len(numbers) == len(records):
                self.values[key] = statistics.median(numbers)
        unit = TIME_TO_NS[records[0].get("time_unit", "ns")]
        self.real_ns = self.values.get("real_time", 0.0) * unit
        self.cpu_ns = self.values.get("cpu_time", 0.0) * unit
        self.error = next((r.get("error_message") for r in records if r.get("error_occurred")), None)

    def get(self, key, default=None):
        return self.values.get(key, default)

    def param(self, key):
        value = self.params.get(key)
        return int(value) if value is not None and value.lstrip("-").isdigit() else value


def parse_run_name(name):
    parts = name.split("/")
    params = {}
    for part in parts[1:]:
        if ":" in part:
            key, value = part.split(":", 1)
            params[key] = value
    return parts[0], params


def load_program(path):
    """The runs of one program's JSON output, by run name, and its context."""
    data = json.loads(path.read_text())
    grouped = {}
    for record in data.get("benchmarks", []):
        if record.get("run_type") == "aggregate":
            continue
        grouped.setdefault(record.get("run_name", record["name"]), []).append(record)
    return {name: Run(name, records) for name, records in grouped.items()}, data.get("context", {})


def load_end_to_end(path):
    """The runs of the end-to-end runner's JSON output (EndToEndRunner --output), by run name, and the whole file."""
    data = json.loads(path.read_text())
    runs = {}
    for measurement in data.get("measurements", []):
        if measurement.get("runs"):
            runs[measurement["name"]] = Run(measurement["name"], measurement["runs"])
    return runs, data


def runs_of(runs, base):
    return [run for run in runs.values() if run.base == base]


def find(runs, base, **params):
    for run in runs_of(runs, base):
        if all(run.param(key) == value for key, value in params.items()):
            return run
    return None


# ----------------------------------------------------------------------------------------------------------------------
# Formatting


def fmt(value, digits=3):
    """A number with about three significant digits and thousands separators."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "n/a"
    magnitude = abs(value)
    if magnitude >= 1000:
        return f"{value:,.0f}"
    if magnitude >= 100:
        return f"{value:.0f}"
    if magnitude >= 10:
        return f"{value:.1f}"
    if magnitude >= 1:
        return f"{value:.2f}"
    return f"{value:.{digits}f}"


def ratio(numerator, denominator):
    if not numerator or not denominator:
        return None
    return numerator / denominator


def fmt_count(value):
    return "n/a" if value is None else f"{round(value):,}"


def fmt_ratio(value):
    return "n/a" if value is None else fmt(value) + "x"


def verdict(ok):
    if ok is None:
        return "not measured"
    return "met" if ok else "**not met**"


def table(headers, rows):
    lines = ["| " + " | ".join(headers) + " |", "|" + "|".join(["---"] * len(headers)) + "|"]
    for row in rows:
        lines.append("| " + " | ".join(str(cell) for cell in row) + " |")
    return "\n".join(lines) + "\n"


# ----------------------------------------------------------------------------------------------------------------------
# SVG


def nice_ticks(low, high, count=5):
    if high <= low:
        high = low + 1.0
    raw = (high - low) / count
    step = 10 ** math.floor(math.log10(raw))
    for factor in (1, 2, 2.5, 5, 10):
        if raw <= step * factor:
            step *= factor
            break
    first = math.floor(low / step) * step
    ticks = []
    value = first
    while value <= high + step * 1e-9:
        if value >= low - step * 1e-9:
            ticks.append(round(value, 10))
        value += step
    return ticks


def tick_label(value):
    if value >= 1e6:
        return f"{value / 1e6:g}M"
    if value >= 1e3:
        return f"{value / 1e3:g}k"
    return f"{value:g}"


def escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Chart:
    """One plot area with axes, in an SVG document of its own or as a panel of one."""

    def __init__(self, title, x_label, y_label, width=640, height=380, left=72, top=40, right=24, bottom=56):
        self.title, self.x_label, self.y_label = title, x_label, y_label
        self.width, self.height = width, height
        self.left, self.top, self.right, self.bottom = left, top, right, bottom
        self.parts = []
        self.legend = []
        self.x_range = (0.0, 1.0)
        self.y_range = (0.0, 1.0)
        self.x_log = False

    def plot_width(self):
        return self.width - self.left - self.right

    def plot_height(self):
        return self.height - self.top - self.bottom

    def x(self, value):
        low, high = self.x_range
        if self.x_log:
            value, low, high = math.log(value), math.log(low), math.log(high)
        return self.left + (value - low) / (high - low) * self.plot_width()

    def y(self, value):
        low, high = self.y_range
        return self.top + self.plot_height() - (value - low) / (high - low) * self.plot_height()

    def axes(self, x_ticks, y_ticks, x_tick_labels=None):
        out = []
        for tick in y_ticks:
            y = self.y(tick)
            out.append(f'<line x1="{self.left}" y1="{y:.1f}" x2="{self.left + self.plot_width()}" y2="{y:.1f}" stroke="#e3e3e3"/>')
            out.append(f'<text x="{self.left - 6}" y="{y + 4:.1f}" text-anchor="end">{escape(tick_label(tick))}</text>')
        for index, tick in enumerate(x_ticks):
            x = self.x(tick)
            label = x_tick_labels[index] if x_tick_labels else tick_label(tick)
            out.append(f'<line x1="{x:.1f}" y1="{self.top + self.plot_height()}" x2="{x:.1f}" y2="{self.top + self.plot_height() + 4}" stroke="#333"/>')
            out.append(f'<text x="{x:.1f}" y="{self.top + self.plot_height() + 18}" text-anchor="middle">{escape(label)}</text>')
        bottom = self.top + self.plot_height()
        out.append(f'<line x1="{self.left}" y1="{bottom}" x2="{self.left + self.plot_width()}" y2="{bottom}" stroke="#333"/>')
        out.append(f'<line x1="{self.left}" y1="{self.top}" x2="{self.left}" y2="{bottom}" stroke="#333"/>')
        out.append(f'<text x="{self.left + self.plot_width() / 2:.1f}" y="{self.height - 14}" text-anchor="middle">{escape(self.x_label)}</text>')
        out.append(f'<text transform="translate(16,{self.top + self.plot_height() / 2:.1f}) rotate(-90)" text-anchor="middle">{escape(self.y_label)}</text>')
        out.append(f'<text x="{self.left}" y="{self.top - 16}" font-weight="bold">{escape(self.title)}</text>')
        self.parts = out + self.parts

    def polyline(self, points, colour, dashed=False, width=2.0, markers=True):
        coords = " ".join(f"{self.x(px):.1f},{self.y(py):.1f}" for px, py in points)
        dash = ' stroke-dasharray="6,4"' if dashed else ""
        self.parts.append(f'<polyline points="{coords}" fill="none" stroke="{colour}" stroke-width="{width}"{dash}/>')
        if markers:
            for px, py in points:
                self.parts.append(f'<circle cx="{self.x(px):.1f}" cy="{self.y(py):.1f}" r="3" fill="{colour}"/>')

    def rect(self, x, y, w, h, colour):
        self.parts.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{max(w, 0):.1f}" height="{max(h, 0):.1f}" fill="{colour}"/>')

    def hline(self, value, colour, label):
        y = self.y(value)
        self.parts.append(f'<line x1="{self.left}" y1="{y:.1f}" x2="{self.left + self.plot_width()}" y2="{y:.1f}" stroke="{colour}" stroke-dasharray="4,3"/>')
        self.parts.append(f'<text x="{self.left + self.plot_width() - 4}" y="{y - 4:.1f}" text-anchor="end" fill="{colour}">{escape(label)}</text>')

    def vline(self, value, colour, dashed=True):
        x = self.x(value)
        dash = ' stroke-dasharray="3,3"' if dashed else ""
        self.parts.append(f'<line x1="{x:.1f}" y1="{self.top}" x2="{x:.1f}" y2="{self.top + self.plot_height()}" stroke="{colour}"{dash}/>')

    def add_legend(self, label, colour, dashed=False):
        self.legend.append((label, colour, dashed))

    def body(self, offset_x=0):
        parts = list(self.parts)
        for index, (label, colour, dashed) in enumerate(self.legend):
            x = self.left + 12
            y = self.top + 14 + index * 18
            dash = ' stroke-dasharray="6,4"' if dashed else ""
            parts.append(f'<line x1="{x}" y1="{y - 4}" x2="{x + 24}" y2="{y - 4}" stroke="{colour}" stroke-width="2.5"{dash}/>')
            parts.append(f'<text x="{x + 30}" y="{y}">{escape(label)}</text>')
        return f'<g transform="translate({offset_x},0)">' + "".join(parts) + "</g>"


def svg_document(width, height, bodies):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}" '
        'font-family="DejaVu Sans, Arial, sans-serif" font-size="12">'
        f'<rect width="{width}" height="{height}" fill="white"/>' + "".join(bodies) + "</svg>\n"
    )


def write_chart(path, charts):
    width = sum(chart.width for chart in charts)
    height = max(chart.height for chart in charts)
    offset = 0
    bodies = []
    for chart in charts:
        bodies.append(chart.body(offset))
        offset += chart.width
    path.write_text(svg_document(width, height, bodies))


def plot_decode(path, layouts):
    """Grouped bars: full decode and baseline per layout, with the 500 ns aim."""
    chart = Chart("Decode of one packet against its baseline (CPU time, median)", "packet layout (bytes)", "ns per packet")
    top = max(max(d, b) for _, d, b in layouts) * 1.15
    top = max(top, 600)
    chart.x_range = (0, len(layouts))
    chart.y_range = (0, top)
    chart.axes([index + 0.5 for index in range(len(layouts))], nice_ticks(0, top), [str(size) for size, _, _ in layouts])
    slot = chart.plot_width() / len(layouts)
    for index, (_, decode, baseline) in enumerate(layouts):
        left = chart.left + index * slot + slot * 0.15
        bar = slot * 0.33
        chart.rect(left, chart.y(decode), bar, chart.y(0) - chart.y(decode), PLUGIN_COLOUR)
        chart.rect(left + bar + 4, chart.y(baseline), bar, chart.y(0) - chart.y(baseline), BARE_COLOUR)
    chart.hline(500, AIM_COLOUR, "aim: 500 ns")
    chart.add_legend("ParsePacket + FillFrameData", PLUGIN_COLOUR)
    chart.add_legend("baseline: copy + 177 sinf/cosf", BARE_COLOUR)
    write_chart(path, [chart])


def plot_lines(path, title, x_label, y_label, series, x_values, y_floor=0.0):
    """Lines over a log2 x axis; series: (label, colour, dashed, [(x, y)])."""
    chart = Chart(title, x_label, y_label)
    peak = max((y for _, _, _, points in series for _, y in points), default=1.0)
    chart.x_log = True
    chart.x_range = (min(x_values) / 1.3, max(x_values) * 1.3)
    chart.y_range = (y_floor, peak * 1.15 if peak > 0 else 1.0)
    chart.axes(x_values, nice_ticks(y_floor, chart.y_range[1]), [str(x) for x in x_values])
    for label, colour, dashed, points in series:
        if points:
            chart.polyline(points, colour, dashed)
            chart.add_legend(label, colour, dashed)
    write_chart(path, [chart])


def log_histogram(samples, low, high, bins):
    """Shares (%) of the samples in bins of equal width on a log scale from low to high; the outer bins take the rest."""
    counts = [0] * bins
    span = math.log(high / low)
    for sample in samples:
        index = int(math.log(max(sample, low) / low) / span * bins)
        counts[min(max(index, 0), bins - 1)] += 1
    total = max(len(samples), 1)
    edges = [low * math.exp(span * index / bins) for index in range(bins + 1)]
    return [100.0 * count / total for count in counts], edges


def log_ticks(low, high):
    ticks = []
    decade = 10 ** math.floor(math.log10(low))
    while decade <= high:
        for factor in (1, 2, 5):
            value = decade * factor
            if low <= value <= high:
                ticks.append(value)
        decade *= 10
    return ticks


def quantile(sorted_samples, fraction):
    if not sorted_samples:
        return 0.0
    index = min(len(sorted_samples) - 1, max(0, math.ceil(fraction * len(sorted_samples)) - 1))
    return sorted_samples[index]


def plot_latency(path, samples):
    """One panel per transport: histograms (log-spaced bins) of the bare loop and the plug-in, medians marked."""
    charts = []
    for transport in ("udp", "tcp"):
        bare = sorted(samples.get((transport, "bare"), []))
        plugin = sorted(samples.get((transport, "plugin"), []))
        both = bare + plugin
        if not both:
            continue
        low = max(min(both), 1.0) * 0.9
        high = max(both) * 1.1
        bins = 60
        series = []
        peak = 0.0
        for label, colour, data in (("bare socket loop", BARE_COLOUR, bare), ("plug-in, frame in client", PLUGIN_COLOUR, plugin)):
            if data:
                shares, edges = log_histogram(data, low, high, bins)
                peak = max(peak, max(shares))
                series.append((label, colour, data, shares, edges))
        chart = Chart(f"{transport.upper()}: latency from send, 16 performers at 120 Hz", "latency (µs, log scale)",
                      "% of packets per bin", width=560)
        chart.x_log = True
        chart.x_range = (low, high)
        chart.y_range = (0.0, peak * 1.15)
        chart.axes(log_ticks(low, high), nice_ticks(0.0, peak * 1.15))
        for label, colour, data, shares, edges in series:
            points = []
            for index, share in enumerate(shares):
                points.append((edges[index], share))
                points.append((edges[index + 1], share))
            chart.polyline(points, colour, markers=False, width=1.6)
            chart.vline(quantile(data, 0.5), colour)
            chart.add_legend(f"{label}: median {fmt(quantile(data, 0.5))} µs, p99 {fmt(quantile(data, 0.99))} µs", colour)
        charts.append(chart)
    if charts:
        write_chart(path, charts)
    return bool(charts)


# ----------------------------------------------------------------------------------------------------------------------
# Machine


def machine_facts(build_dir):
    facts = {}
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                facts["cpu"] = line.split(":", 1)[1].strip()
                break
    except OSError:
        facts["cpu"] = platform.processor() or "unknown"
    facts["cores"] = os.cpu_count()
    try:
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal"):
                facts["memory"] = f"{int(line.split()[1]) / 1024 / 1024:.0f} GiB"
    except OSError:
        pass
    facts["kernel"] = platform.release()
    compiler = None
    cache = Path(build_dir) / "CMakeCache.txt"
    if cache.exists():
        match = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache.read_text(), re.M)
        if match:
            compiler = match.group(1)
    try:
        facts["compiler"] = subprocess.run([compiler or "c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        facts["compiler"] = compiler or "unknown"
    return facts


# ----------------------------------------------------------------------------------------------------------------------
# Report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--results", required=True, type=Path)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--report", required=True, type=Path)
    parser.add_argument("--plots", required=True, type=Path)
    parser.add_argument("--long-runs", type=Path, default=None,
                        help="hand-kept results of the soak and fuzz runs, appended as they stand "
                             "(default: long-runs.md beside the plots)")
    args = parser.parse_args()
    long_runs = args.long_runs or args.plots / "long-runs.md"

    programs = {}
    contexts = {}
    for path in sorted(args.results.glob("*Benchmark.json")):
        programs[path.stem], contexts[path.stem] = load_program(path)
    e2e_path = args.results / "EndToEnd.json"
    e2e, e2e_data = load_end_to_end(e2e_path) if e2e_path.exists() else ({}, {})
    environment = {}
    if (args.results / "environment.json").exists():
        environment = json.loads((args.results / "environment.json").read_text())
    args.plots.mkdir(parents=True, exist_ok=True)
    plots_rel = os.path.relpath(args.plots, args.report.parent)
    facts = machine_facts(args.build)

    out = []
    aims = []
    any_context = next(iter(contexts.values()), {})
    date = environment.get("date") or any_context.get("date") or e2e_data.get("date", "")
    reps = sorted({run.repetitions for runs in list(programs.values()) + [e2e] for run in runs.values()})

    out.append("# Benchmarks\n")
    out.append(
        "Written by `scripts/benchmarks.sh`, which builds the Google Benchmark programs and the end-to-end runner "
        "under `Benchmarks/` (Development configuration: `-O2 -g`, assertions on) in `build-bench`, runs each with "
        "JSON output and writes this page; the raw results stay in `build-bench/benchmark-results/`.\n"
    )
    out.append(table(["", ""], [
        ["Date (UTC)", date],
        ["CPU", f"{facts.get('cpu')} ({facts.get('cores')} cores, {any_context.get('mhz_per_cpu', '?')} MHz)"],
        ["Memory", facts.get("memory", "?")],
        ["Kernel", facts.get("kernel")],
        ["Compiler", facts.get("compiler")],
        ["Load average (1, 5, 15 min)", f"{environment.get('load_before', '?')} before, {environment.get('load_after', '?')} after"],
        ["Repetitions", ", ".join(str(r) for r in reps) + " per benchmark; every figure is the median"],
    ]))
    out.append(
        "\nMicro-benchmarks quote **CPU time** per operation: the thread's own time, which other processes on the "
        "machine do not inflate. End-to-end figures are wall-clock by nature (rates, latencies, stop times), so on "
        "a shared machine they also measure how often the receiving thread gets a core: read them against the "
        "bare-socket baseline of the same run, not as absolute numbers.\n"
    )

    sections = []

    # Decoding
    decode = programs.get("DecodeBenchmark", {})
    if decode:
        rows = []
        layouts = []
        for size in (784, 808, 1480, 1504):
            full = find(decode, "BM_Decode", bytes=size)
            base = find(decode, "BM_DecodeBaseline", bytes=size)
            parse = find(decode, "BM_ParsePacket", bytes=size)
            if not full or not base:
                continue
            rows.append([
                size,
                fmt(full.cpu_ns),
                fmt(base.cpu_ns),
                fmt_ratio(ratio(full.cpu_ns, base.cpu_ns)),
                fmt(full.get("items_per_second")),
                fmt(parse.cpu_ns) if parse else "n/a",
                fmt(full.get("allocs_per_packet")),
                fmt(full.real_ns),
            ])
            layouts.append((size, full.cpu_ns, base.cpu_ns))
        fill = find(decode, "BM_FillFrameData")
        text = ["## Decoding\n",
                "`FPacketParser::ParsePacket` followed by a new frame filled by `FPoseHolder::FillFrameData`, per packet, "
                "for the four body layouts. The baseline, in the same program, copies the packet and takes `sinf`/`cosf` "
                "of the 177 half-angles (three per bone) with the C library. Allocations are counted by a replaced global "
                "`operator new` over the timed loop.\n",
                table(["packet bytes", "decode ns", "baseline ns", "decode / baseline", "packets/s", "ParsePacket alone ns",
                       "allocations per packet", "wall ns"], rows)]
        if fill:
            text.append(f"\nA new frame filled with 59 transforms and released, alone: {fmt(fill.cpu_ns)} ns, "
                        f"{fmt(fill.get('allocs_per_packet'))} allocations.\n")
        sincos = find(decode, "BM_VectorSinCos")
        rotations = find(decode, "BM_GetQuaternions")
        if sincos and rotations:
            text.append(f"\nWhere the decode's time goes: the sines and cosines of a packet's 177 half-angles through "
                        f"`VectorSinCos` (45 registers) alone take {fmt(sincos.cpu_ns)} ns; the whole conversion of its 59 "
                        f"rotations, four bones at a time (sines, cosines, the two quaternion products, the transposition), "
                        f"{fmt(rotations.cpu_ns)} ns.\n")
            text.append(DECODE_BOUND)
        if layouts:
            plot_decode(args.plots / "decode.svg", layouts)
            text.append(f"\n![Decode against baseline]({plots_rel}/decode.svg)\n")
        full = find(decode, "BM_Decode", bytes=1504)
        base = find(decode, "BM_DecodeBaseline", bytes=1504)
        parse = find(decode, "BM_ParsePacket", bytes=1504)
        if full and base:
            aims.append(["Decode + frame of a 1504-byte packet at most the baseline", "≤ 1.0x",
                         f"{fmt(ratio(full.cpu_ns, base.cpu_ns))}x ({fmt(full.cpu_ns)} / {fmt(base.cpu_ns)} ns)",
                         verdict(full.cpu_ns <= base.cpu_ns)])
            aims.append(["Decode + frame of a 1504-byte packet under 500 ns", "< 500 ns", f"{fmt(full.cpu_ns)} ns",
                         verdict(full.cpu_ns < 500)])
        if parse and base:
            aims.append(["`ParsePacket` of a 1504-byte packet at most 0.6x the baseline", "≤ 0.6x",
                         f"{fmt(ratio(parse.cpu_ns, base.cpu_ns))}x ({fmt(parse.cpu_ns)} / {fmt(base.cpu_ns)} ns)",
                         verdict(parse.cpu_ns <= 0.6 * base.cpu_ns)])
        push_one = next((run for run in runs_of(programs.get("PushFrameBenchmark", {}), "BM_PushFrameData")
                         if run.param("subjects") == 1 and (run.param("threads") or 1) == 1), None)
        if full and push_one:
            per_packet = full.cpu_ns + push_one.cpu_ns
            aims.append(["Plug-in CPU per 1504-byte packet on the receive thread (decode + frame, plus push of one "
                         "subject's frame; sum of the two medians)", "≤ 500 ns",
                         f"{fmt(per_packet)} ns ({fmt(full.cpu_ns)} + {fmt(push_one.cpu_ns)})", verdict(per_packet <= 500)])
        sections.append("\n".join(text))

    # Splitter
    splitter = programs.get("TcpPacketSplitterBenchmark", {})
    if splitter:
        rows = []
        for run in sorted(runs_of(splitter, "BM_Feed"), key=lambda r: r.param("read")):
            rows.append([run.param("read"), fmt(run.get("bytes_per_second", 0) / 1e6), fmt(run.get("items_per_second")),
                         fmt(run.get("allocs_per_packet")), fmt(run.cpu_ns / 1e6 if run.cpu_ns else None)])
        sections.append("\n".join([
            "## TCP packet splitter\n",
            "`FTcpPacketSplitter::Feed` over a stream of 1000 packets of 1504 bytes, cut from reads of a fixed size; the "
            "packets it yields are released as the receive thread releases them once handed on. MB is 10^6 bytes; CPU time.\n",
            table(["read bytes", "MB/s", "packets/s", "allocations per packet", "ms per 1.5 MB stream"], rows)]))

    # Push
    push = programs.get("PushFrameBenchmark", {})
    if push:
        rows = []
        for run in sorted(runs_of(push, "BM_PushFrameData"), key=lambda r: (r.param("threads") or 1, r.param("subjects"))):
            threads = run.param("threads") or 1
            rows.append([run.param("subjects"), threads, fmt(run.cpu_ns), fmt(run.real_ns), fmt(run.get("items_per_second")),
                         fmt(run.get("allocs_per_frame"))])
        sections.append("\n".join([
            "## Pushing frames\n",
            "`FOstrelLiveLinkSource::PushFrameData` of a 59-bone frame into the real `FLiveLinkClient`, subjects pushed "
            "in turn; with two threads, each pushes through a source of its own into the same client (a source has one "
            "receive thread), so they contend for the client's lock. Frames are built before the timed loop; each "
            "subject's first frame (its static data) is pushed before it too. *CPU ns* is CPU time per frame; *wall ns* "
            "is wall time per frame over all threads (its inverse is the frames/s column).\n",
            table(["subjects", "threads", "CPU ns per frame", "wall ns per frame", "frames/s", "allocations per frame"], rows)]))

    # Pose building (written by another program when present)
    pose = programs.get("PoseBuildingBenchmark", {})
    if pose:
        rows = []
        for run in sorted(pose.values(), key=lambda r: r.name):
            rows.append([f"`{run.name}`", fmt(run.cpu_ns), fmt(run.real_ns), fmt(run.get("items_per_second"))])
        sections.append("\n".join([
            "## Pose building\n",
            "The remap asset building a mesh pose from a subject's frame (`PoseBuildingBenchmark`).\n",
            table(["benchmark", "CPU ns", "wall ns", "items/s"], rows)]))

    # End to end
    if e2e:
        text = ["## End to end on loopback\n",
                "A second thread sends 1504-byte packets (displacement and reference) to a started network object: a real "
                "`FOstrelLiveLinkSource` added to a real `FLiveLinkClient`, whose receive thread receives, cuts (TCP), decodes "
                "and pushes. The baseline, in the same run, is a bare socket loop on the same traffic: wait up to 100 ms, "
                "drain the socket, read each packet's send stamp. Each packet carries its send time in its root position; "
                "the client stamps every frame it accepts, and a frame observer turns the two into a latency.\n"]

        performers = sorted({run.param("performers") for run in runs_of(e2e, "UdpLosslessRate")} |
                            {run.param("performers") for run in runs_of(e2e, "TcpSaturatedRate")})
        rows = []
        curve = {key: [] for key in ("udp_bare", "udp_plugin", "tcp_bare", "tcp_plugin")}
        for count in performers:
            udp_bare = find(e2e, "UdpLosslessRate", receiver="bare", performers=count)
            udp_plugin = find(e2e, "UdpLosslessRate", receiver="plugin", performers=count)
            tcp_bare = find(e2e, "TcpSaturatedRate", receiver="bare", performers=count)
            tcp_plugin = find(e2e, "TcpSaturatedRate", receiver="plugin", performers=count)
            values = {
                "udp_bare": udp_bare.get("lossless_pps") if udp_bare else None,
                "udp_plugin": udp_plugin.get("lossless_pps") if udp_plugin else None,
                "tcp_bare": tcp_bare.get("sustained_pps") if tcp_bare else None,
                "tcp_plugin": tcp_plugin.get("sustained_pps") if tcp_plugin else None,
            }
            for key, value in values.items():
                if value:
                    curve[key].append((count, value))
            limited = " (sender-limited)" if udp_plugin and udp_plugin.get("sender_limited", 0) >= 0.5 else ""
            rows.append([count, fmt(values["udp_bare"]), fmt(values["udp_plugin"]) + limited,
                         fmt_ratio(ratio(values["udp_plugin"], values["udp_bare"])),
                         fmt(values["tcp_bare"]), fmt(values["tcp_plugin"]),
                         fmt_ratio(ratio(values["tcp_plugin"], values["tcp_bare"]))])
        if rows:
            text.append("### Sustained rate\n")
            text.append(
                "UDP: the highest paced send rate at which every datagram arrives (the rate doubles from 8,000 packets/s "
                "until a 0.2 s probe loses packets, then three bisection steps; a probe that lost packets is tried once "
                "more). Both receivers use the socket's default receive buffer. TCP: a sender writes as fast as the "
                "connection takes 60,000 packets; packets per second from the first send to the last arrival.\n")
            text.append(table(["performers", "UDP bare pkt/s", "UDP plug-in pkt/s", "UDP ratio", "TCP bare pkt/s",
                               "TCP plug-in pkt/s", "TCP ratio"], rows))
            plot_lines(args.plots / "throughput_vs_performers.svg", "Sustained packets per second against performers",
                       "performers in the stream", "packets per second", [
                           ("UDP, bare loop (lossless)", BARE_COLOUR, False, curve["udp_bare"]),
                           ("UDP, plug-in (lossless)", PLUGIN_COLOUR, False, curve["udp_plugin"]),
                           ("TCP, bare loop", BARE_COLOUR, True, curve["tcp_bare"]),
                           ("TCP, plug-in", PLUGIN_COLOUR, True, curve["tcp_plugin"]),
                       ], performers)
            text.append(f"\n![Throughput against performers]({plots_rel}/throughput_vs_performers.svg)\n")
            for transport, key in (("UDP", "udp"), ("TCP", "tcp")):
                pairs = [(plugin, bare) for (count, plugin) in curve[f"{key}_plugin"]
                         for (other, bare) in curve[f"{key}_bare"] if other == count]
                if pairs:
                    worst = min(plugin / bare for plugin, bare in pairs)
                    aims.append([f"{transport} sustained rate at least 0.8x the bare loop (worst over performers)", "≥ 0.8x",
                                 f"{fmt(worst)}x", verdict(worst >= 0.8)])

        latency_rows = []
        for transport_key, transport in (("udp", "UDP"), ("tcp", "TCP")):
            bare = find(e2e, "Latency", transport=transport_key, receiver="bare")
            plugin = find(e2e, "Latency", transport=transport_key, receiver="plugin")
            for label, run in (("bare socket loop", bare), ("plug-in, frame in client", plugin)):
                if run:
                    latency_rows.append([transport, label, fmt(run.get("p50_us")), fmt(run.get("p90_us")), fmt(run.get("p99_us")),
                                         fmt(run.get("p999_us")), fmt(run.get("max_us")), fmt_count(run.get("samples")),
                                         fmt_count(run.get("lost"))])
            if bare and plugin:
                median_ratio = ratio(plugin.get("p50_us"), bare.get("p50_us"))
                latency_rows.append([transport, "*plug-in / bare*", fmt_ratio(median_ratio),
                                     fmt_ratio(ratio(plugin.get("p90_us"), bare.get("p90_us"))),
                                     fmt_ratio(ratio(plugin.get("p99_us"), bare.get("p99_us"))),
                                     fmt_ratio(ratio(plugin.get("p999_us"), bare.get("p999_us"))), "", "", ""])
                aims.append([f"{transport} median latency within 1.5x of the bare loop", "≤ 1.5x",
                             f"{fmt(median_ratio)}x ({fmt(plugin.get('p50_us'))} / {fmt(bare.get('p50_us'))} µs)",
                             verdict(median_ratio is not None and median_ratio <= 1.5)])
        if latency_rows:
            text.append("### Latency\n")
            text.append(
                "16 performers at 120 Hz each (1,920 packets/s) for 2.5 s after a 0.25 s warm-up. Plug-in: from the send "
                "call to the client accepting the frame; bare loop: from the send call to the receive call returning. "
                "Microseconds; percentiles are medians over the repetitions.\n")
            text.append(table(["transport", "receiver", "p50 µs", "p90 µs", "p99 µs", "p99.9 µs", "max µs", "samples", "lost"],
                              latency_rows))
            samples = {}
            for path in sorted((args.results / "samples").glob("latency_*.txt")):
                _, transport, receiver = path.stem.split("_")
                samples[(transport, receiver)] = [float(line) for line in path.read_text().split()]
            if plot_latency(args.plots / "latency_histogram.svg", samples):
                text.append(f"\n![Latency histogram]({plots_rel}/latency_histogram.svg)\n\n"
                            "The histogram pools the samples of every repetition; dashed lines mark the medians.\n")

        stop_rows = []
        for transport_key, transport in (("udp", "UDP"), ("tcp", "TCP")):
            run = find(e2e, "StopUnderFlood", transport=transport_key)
            if run:
                stop_rows.append([transport, fmt(run.get("stop_median_ms")), fmt(run.get("stop_max_ms")),
                                  fmt(run.get("flood_frames_per_s"))])
        if stop_rows:
            text.append("### Stop under flood\n")
            text.append(
                "The source's shutdown request (stop flag, socket closed, receive thread joined) while a sender floods it "
                "as fast as it can; five stops per repetition.\n")
            text.append(table(["transport", "median ms", "worst ms", "frames/s pushed during the flood"], stop_rows))

        cpu_rows = []
        cpu_curve = {"bare": [], "plugin": []}
        cpu_performers = sorted({run.param("performers") for run in runs_of(e2e, "CpuPerPerformerAt120Hz")})
        for count in cpu_performers:
            bare = find(e2e, "CpuPerPerformerAt120Hz", receiver="bare", performers=count)
            plugin = find(e2e, "CpuPerPerformerAt120Hz", receiver="plugin", performers=count)
            for receiver, run in (("bare", bare), ("plugin", plugin)):
                if run:
                    cpu_curve[receiver].append((count, run.get("cpu_percent_per_performer")))
            cpu_rows.append([count,
                             fmt(plugin.get("cpu_percent_per_performer")) if plugin else "n/a",
                             fmt(plugin.get("cpu_us_per_packet")) if plugin else "n/a",
                             fmt_count(plugin.get("lost")) if plugin else "n/a",
                             fmt(bare.get("cpu_percent_per_performer")) if bare else "n/a",
                             fmt(bare.get("cpu_us_per_packet")) if bare else "n/a"])
        if cpu_rows:
            text.append("### CPU per performer at 120 Hz\n")
            text.append(
                "N performers at 120 Hz each over UDP for 2 s. Receiver CPU is the process's CPU time (`getrusage`) less "
                "that of the sending thread and of the waiting benchmark thread. *% of a core* is per performer.\n")
            text.append(table(["performers", "plug-in % of a core", "plug-in CPU µs per packet", "plug-in lost",
                               "bare loop % of a core", "bare loop CPU µs per packet"], cpu_rows))
            plot_lines(args.plots / "cpu_per_performer.svg", "CPU per performer at 120 Hz", "performers",
                       "% of one core per performer", [
                           ("bare socket loop", BARE_COLOUR, False, cpu_curve["bare"]),
                           ("plug-in", PLUGIN_COLOUR, False, cpu_curve["plugin"]),
                       ], cpu_performers)
            text.append(f"\n![CPU per performer]({plots_rel}/cpu_per_performer.svg)\n")

        source = find(e2e, "MemoryPerSource")
        subject = find(e2e, "MemoryPerSubject")
        if source or subject:
            text.append("### Memory\n")
            text.append("Resident-set growth (`/proc/self/statm`, after `malloc_trim`), averaged over 32 started UDP sources "
                        "and over 256 subjects whose frame buffers are full.\n")
            rows = []
            if source:
                rows.append(["per started UDP source", fmt(source.get("bytes_per_source") / 1024) + " KiB"])
            if subject:
                rows.append([f"per subject ({int(subject.get('frames_buffered', 0))} buffered frames)",
                             fmt(subject.get("bytes_per_subject") / 1024) + " KiB"])
            text.append(table(["", "resident memory"], rows))

        log = args.results / "EndToEnd.log"
        if log.exists():
            refused = log.read_text(errors="replace").count("Parse received data failed")
            text.append(f"\nPackets the plug-in refused during the end-to-end run (its \"Parse received data failed\" log "
                        f"lines; every packet sent was valid): {refused}.\n")
        sections.append("\n".join(text))

    out.append("## Against the aims\n")
    out.append(table(["aim", "target", "measured (median)", "verdict"], aims) if aims else "No aim could be checked.\n")
    out.extend("\n" + section for section in sections)
    if long_runs.exists():
        out.append("\n" + long_runs.read_text())
    # The web view's CPU figure is measured by hand too (scripts/web_view_cpu.mjs) and kept beside the long runs.
    web_view = args.plots / "web-view.md"
    if web_view.exists():
        out.append("\n" + web_view.read_text())
    args.report.write_text("\n".join(out))


if __name__ == "__main__":
    main()
