#!/usr/bin/env python3
"""Makes the benchmark data and runs the measurements that scripts/bench sets up.

make-data: the incompressible data sets under SCRATCH/srv (served by nginx) and the anchors' lists.
measure:   interleaved rounds of the engine's figures and their anchors, each timed run in its own
           process from empty scratch folders; writes the Markdown table and the PNG chart.
"""

import argparse
import datetime
import hashlib
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

BIG_SIZE = 1 * GIB
SMALL_SIZE = 1 * MIB
MANY_COUNT = 2000
MANY_SIZE = 64 * KIB
# Fixed key and IV: the same bytes on every run, and AES-CTR output does not compress.
DATA_KEY = "000102030405060708090a0b0c0d0e0f"
DATA_IV = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"
BLOCK = 8 * MIB


# ---------------------------------------------------------------- data

def keystream(iv_tail):
    """An endless stream of incompressible bytes from openssl, one stream per data set."""
    iv = DATA_IV[:-2] + "%02x" % iv_tail
    return subprocess.Popen(
        ["openssl", "enc", "-aes-128-ctr", "-nosalt", "-K", DATA_KEY, "-iv", iv, "-in", "/dev/zero"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def read_exactly(stream, size):
    data = bytearray()
    while len(data) < size:
        piece = stream.read(size - len(data))
        if not piece:
            raise RuntimeError("the data stream ended early")
        data += piece
    return bytes(data)


def write_file(path, size, source):
    path.parent.mkdir(parents=True, exist_ok=True)
    digest = hashlib.sha256()
    with open(path, "wb") as out:
        left = size
        while left:
            block = read_exactly(source, min(BLOCK, left))
            digest.update(block)
            out.write(block)
            left -= len(block)
    return digest.hexdigest()


def make_set(root, files, stream_id):
    """files: [(relative path, size)]; writes them under root/download and root/manifest.json."""
    process = keystream(stream_id)
    try:
        entries = [{"path": rel, "sha256": write_file(root / "download" / rel, size, process.stdout)}
                   for rel, size in files]
    finally:
        process.kill()
        process.wait()
    (root / "manifest.json").write_text(json.dumps({"base_url": "/download/", "files": entries}))
    return entries


def many_paths():
    # 10 x 10 folders of 20 files each.
    return ["p%d/q%d/f%04d.bin" % (i // 200, (i // 20) % 10, i) for i in range(MANY_COUNT)]


def make_data(args):
    scratch = Path(args.scratch)
    srv = scratch / "srv"
    make_set(srv / "big", [("big.bin", BIG_SIZE)], 1)
    make_set(srv / "small", [("small.bin", SMALL_SIZE)], 2)
    entries = make_set(srv / "many", [(rel, MANY_SIZE) for rel in many_paths()], 3)
    anchor = scratch / "anchor"
    anchor.mkdir(parents=True, exist_ok=True)
    (anchor / "many.sha256").write_text("".join("%s  %s\n" % (e["sha256"], e["path"]) for e in entries))
    for root, _, names in os.walk(srv):
        os.chmod(root, 0o755)
        for name in names:
            os.chmod(os.path.join(root, name), 0o644)


# ---------------------------------------------------------------- running

class Layout:
    """Where a measurement reads and writes; every timed run starts with runs/ emptied."""

    def __init__(self, args):
        self.scratch = Path(args.scratch)
        self.srv = self.scratch / "srv"
        self.anchor = self.scratch / "anchor"
        self.runs = self.scratch / "runs"
        self.tmp = self.runs / "tmp"
        self.dest = self.runs / "dest"
        self.server = args.server
        self.exe = args.bench_exe
        self.ca = args.ca
        self.full_bundle = args.full_bundle
        self.big_file = self.srv / "big" / "download" / "big.bin"
        self.logs = self.scratch / "logs"
        self.xdg_runtime = self.scratch / "xdg-runtime"
        self.logs.mkdir(exist_ok=True)
        self.xdg_runtime.mkdir(mode=0o700, exist_ok=True)

    def fresh_runs(self):
        shutil.rmtree(self.runs, ignore_errors=True)
        self.tmp.mkdir(parents=True)
        self.dest.mkdir(parents=True)
        os.sync()

    def write_curl_config(self):
        lines = []
        for rel in many_paths():
            lines.append('url = "%s/many/download/%s"\n' % (self.server, rel))
            lines.append('output = "%s"\n' % (self.tmp / rel))
        (self.anchor / "many.curlrc").write_text("".join(lines))


def base_env():
    env = dict(os.environ)
    for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(name, None)
    env["no_proxy"] = "127.0.0.1,localhost"
    return env


def run_timed(argv, logs, env=None, shell=False):
    """Runs one process: its wall time, its CPU time (with its waited-for children) and its report."""
    with open(logs / "stdout", "w+b") as out, open(logs / "stderr", "w+b") as err:
        start = time.perf_counter()
        process = subprocess.Popen(argv, env=env, shell=shell, stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text = out.read().decode(errors="replace")
        if process.returncode != 0:
            raise RuntimeError("failed (%d): %s\n%s%s" % (process.returncode, argv, text,
                                                         err.read().decode(errors="replace")))
    report = {}
    for token in text.split():
        if "=" in token:
            key, value = token.split("=", 1)
            report[key] = value
    return wall, usage.ru_utime + usage.ru_stime, report


def ours(layout, mode, *operands, ca_bundle=None):
    env = base_env()
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["QOR_CA_BUNDLE"] = ca_bundle or layout.full_bundle
    env["TMPDIR"] = str(layout.tmp)
    env["XDG_RUNTIME_DIR"] = str(layout.xdg_runtime)
    wall, cpu, report = run_timed([layout.exe, mode, *map(str, operands)], layout.logs, env=env)
    return {"wall": wall, "cpu": cpu, "inner": float(report["wall_s"]), "rss_kib": int(report["peak_rss_kib"]),
            "report": report}


def anchor(layout, command):
    wall, cpu, _ = run_timed(command, layout.logs, env=base_env(), shell=True)
    return {"wall": wall, "cpu": cpu}


def count_files(folder):
    return sum(len(names) for _, _, names in os.walk(folder))


def expect(condition, what):
    if not condition:
        raise RuntimeError("check failed: " + what)


class Figures:
    """The commands of every figure, with a check of each run's result outside its timing."""

    def __init__(self, layout):
        self.l = layout
        s, l = layout.server, layout
        self.cmd_big = ("curl -sS --fail --cacert {ca} -o {tmp}/big.bin {s}/big/download/big.bin"
                        " && openssl dgst -sha256 {tmp}/big.bin && cp {tmp}/big.bin {dest}/").format(
                            ca=l.ca, tmp=l.tmp, dest=l.dest, s=s)
        self.cmd_many = ("curl -sS --fail --cacert {ca} --create-dirs -H 'Connection: close' -K {cfg}"
                         " && (cd {tmp} && sha256sum -c --quiet {sums}) && cp -r {tmp}/. {dest}/").format(
                             ca=l.ca, cfg=l.anchor / "many.curlrc", tmp=l.tmp, sums=l.anchor / "many.sha256",
                             dest=l.dest)
        self.cmd_curl = "curl -sS --fail --cacert {ca} -o {tmp}/big.bin {s}/big/download/big.bin".format(
            ca=l.ca, tmp=l.tmp, s=s)
        self.cmd_dgst = "openssl dgst -sha256 {f}".format(f=l.big_file)

    def install_big(self):
        result = ours(self.l, "install", self.l.server + "/big", self.l.dest)
        expect((self.l.dest / "big.bin").stat().st_size == BIG_SIZE, "installed big.bin")
        return result

    def composite_big(self):
        result = anchor(self.l, self.cmd_big)
        expect((self.l.dest / "big.bin").stat().st_size == BIG_SIZE, "copied big.bin")
        return result

    def install_many(self, ca_bundle=None):
        result = ours(self.l, "install", self.l.server + "/many", self.l.dest, ca_bundle=ca_bundle)
        expect(count_files(self.l.dest) == MANY_COUNT, "2,000 installed files")
        return result

    def install_many_one_ca(self):
        return self.install_many(ca_bundle=self.l.ca)

    def batched_many(self):
        result = anchor(self.l, self.cmd_many)
        expect(count_files(self.l.dest) == MANY_COUNT, "2,000 copied files")
        return result

    def download_big(self):
        result = ours(self.l, "download", self.l.server + "/big/download/big.bin", self.l.tmp / "big.bin")
        expect((self.l.tmp / "big.bin").stat().st_size == BIG_SIZE, "downloaded big.bin")
        return result

    def curl_big(self):
        result = anchor(self.l, self.cmd_curl)
        expect((self.l.tmp / "big.bin").stat().st_size == BIG_SIZE, "curl's big.bin")
        return result

    def sha256_big(self):
        result = ours(self.l, "sha256", self.l.big_file)
        expect(result["report"].get("digest") == self.big_digest, "sha256_file's digest")
        return result

    def dgst_big(self):
        return anchor(self.l, self.cmd_dgst)

    def install_small(self):
        result = ours(self.l, "install", self.l.server + "/small", self.l.dest)
        expect((self.l.dest / "small.bin").stat().st_size == SMALL_SIZE, "installed small.bin")
        return result


# Groups run together in a round; the order inside a group flips from one round to the next so
# that neither side always comes first after a delete.
GROUPS = [
    ("big", ["install_big", "composite_big"]),
    ("download", ["download_big", "curl_big"]),
    ("many", ["install_many", "batched_many", "install_many_one_ca"]),
    ("digest", ["sha256_big", "dgst_big"]),
    ("small", ["install_small"]),
]


def measure_rounds(figures, rounds):
    samples = {name: [] for _, names in GROUPS for name in names}
    for round_index in range(rounds):
        for group, names in GROUPS:
            order = names if round_index % 2 == 0 else list(reversed(names))
            for name in order:
                figures.l.fresh_runs()
                result = getattr(figures, name)()
                samples[name].append(result)
                print("round %d %-20s %7.3f s%s" % (
                    round_index + 1, name, result["wall"],
                    "  rss %d KiB" % result["rss_kib"] if "rss_kib" in result else ""), flush=True)
    figures.l.fresh_runs()
    return samples


# ---------------------------------------------------------------- results

def per_round_ratios(samples, ours_name, anchor_name, key="wall"):
    return [o[key] / a[key] for o, a in zip(samples[ours_name], samples[anchor_name])]


def median(values):
    return statistics.median(values)


def spread_text(values):
    return "%.2f–%.2f" % (min(values), max(values))


# figure, ours, anchor, target (None: shown for comparison only), ours' command, anchor's command
TIME_FIGURES = [
    ("1 GiB installation", "install_big", "composite_big", 1.0,
     "qor_bench install $SERVER/big $RUN/dest",
     "curl -o $RUN/tmp/big.bin $SERVER/big/download/big.bin && openssl dgst -sha256 $RUN/tmp/big.bin"
     " && cp $RUN/tmp/big.bin $RUN/dest/"),
    ("2,000-file installation, full CA bundle", "install_many", "batched_many", 1.15,
     "qor_bench install $SERVER/many $RUN/dest",
     "curl -H 'Connection: close' -K many.curlrc (2,000 url/output pairs, --cacert the test CA)"
     " && sha256sum -c many.sha256 && cp -r $RUN/tmp/. $RUN/dest/"),
    ("2,000-file installation, test CA only", "install_many_one_ca", "batched_many", None,
     "QOR_CA_BUNDLE=test CA: qor_bench install $SERVER/many $RUN/dest", "as above"),
    ("download_file, 1 GiB", "download_big", "curl_big", 1.05,
     "qor_bench download $SERVER/big/download/big.bin $RUN/tmp/big.bin",
     "curl -o $RUN/tmp/big.bin $SERVER/big/download/big.bin"),
    ("sha256_file, 1 GiB, warm cache", "sha256_big", "dgst_big", 1.05,
     "qor_bench sha256 big.bin", "openssl dgst -sha256 big.bin"),
]


def figure_rows(samples):
    rows = []
    for label, ours_name, anchor_name, target, ours_cmd, anchor_cmd in TIME_FIGURES:
        ratios = per_round_ratios(samples, ours_name, anchor_name)
        ratio = median(ratios)
        rows.append({
            "label": label, "ratio": ratio, "spread": spread_text(ratios), "target": target,
            "ours": "%.2f s" % median([s["wall"] for s in samples[ours_name]]),
            "anchor": "%.2f s" % median([s["wall"] for s in samples[anchor_name]]),
            "cpu_ratio": "%.2f" % median(per_round_ratios(samples, ours_name, anchor_name, "cpu")),
            "met": None if target is None else ratio <= target,
            "target_text": "—" if target is None else "≤ %.2f" % target,
            "ours_cmd": ours_cmd, "anchor_cmd": anchor_cmd,
        })
    big_rss = [s["rss_kib"] for s in samples["install_big"]]
    small_rss = [s["rss_kib"] for s in samples["install_small"]]
    growth = median([(b - s) / KIB for b, s in zip(big_rss, small_rss)])
    ratios = [b / s for b, s in zip(big_rss, small_rss)]
    rows.append({
        "label": "peak RSS, 1 GiB installation vs 1 MiB installation", "ratio": median(ratios),
        "spread": spread_text(ratios), "cpu_ratio": "—",
        "ours": "%.1f MiB" % (median(big_rss) / KIB), "anchor": "%.1f MiB" % (median(small_rss) / KIB),
        # As a ratio for the chart: the 1 MiB installation's peak plus the 4 MiB allowed.
        "target": (median(small_rss) + 4 * KIB) / median(small_rss), "met": growth <= 4.0,
        "target_text": "difference ≤ 4 MiB (median difference %+.1f MiB)" % growth,
        "ours_cmd": "qor_bench install $SERVER/big $RUN/dest, ru_maxrss",
        "anchor_cmd": "qor_bench install $SERVER/small $RUN/dest, ru_maxrss",
    })
    return rows


def tool_version(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True, check=False)
        return (out.stdout or out.stderr).splitlines()[0].strip()
    except (OSError, IndexError):
        return "unknown"


def cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def setting_text(rounds):
    return "%s UTC; %d interleaved rounds; %d cores, %s, Linux %s; %s; %s; %s" % (
        datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M"), rounds, os.cpu_count(),
        cpu_model(), platform.release(), tool_version(["curl", "--version"]).split(" (")[0],
        tool_version(["openssl", "version"]), tool_version(["nginx", "-v"]).replace("nginx version: ", ""))


INTRODUCTION = """\
The server is nginx on 127.0.0.1 (HTTPS with a test CA made by the openssl CLI, HTTP/1.1, gzip off)
serving incompressible data made at run time: one 1 GiB file, 2,000 files of 64 KiB in 100 nested
folders, and one 1 MiB file. `qor_bench` (CMake target `qor_bench`, sources in `bench/`) runs the
engine headless (`QT_QPA_PLATFORM=offscreen`), one measurement per process: a whole installation
through the routine's server-base seam, or `download_file` or `sha256_file` alone. The engine always
runs with the full CA bundle (the system bundle with the test CA appended, given through
`QOR_CA_BUNDLE`), except in the row that says otherwise; the anchors get the test CA alone.

Times are whole-process wall times. Every timed run starts from empty scratch folders; ours and its
anchor run in the same round, in alternating order, and the ratio is the median of the per-round
ratios (ours / anchor; lower is better). \"ours\" and \"anchor\" are medians of their own; \"spread\" is
the lowest and highest per-round ratio; \"CPU\" is the median per-round ratio of user + system time
(the anchors' with their child processes, the server's not counted). The machine is shared and its
speed drifts within minutes, which is what the spread shows. How the runs are made, and profiles
of where the time goes: [bench/README.md](../bench/README.md).
"""


def write_markdown(path, rows, samples, rounds, png_name):
    out = ["# Benchmarks\n", "Written by `scripts/bench` on %s.\n" % setting_text(rounds), INTRODUCTION]
    out.append("| figure | ours | anchor | ratio | spread | CPU | target | met | commands (ours; anchor) |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        met = "—" if row["met"] is None else ("yes" if row["met"] else "**no**")
        out.append("| %s | %s | %s | %.3f | %s | %s | %s | %s | `%s`; `%s` |" % (
            row["label"], row["ours"], row["anchor"], row["ratio"], row["spread"], row["cpu_ratio"],
            row["target_text"], met, row["ours_cmd"], row["anchor_cmd"]))
    out.append("")
    out.append("![median ratios and targets](%s)\n" % png_name)
    out.append("## Every run\n")
    out.append("Wall seconds / CPU seconds per round; for the engine's runs also the time inside the measured "
               "call and the peak RSS (KiB).\n")
    out.append("| run | " + " | ".join("round %d" % (i + 1) for i in range(rounds)) + " |")
    out.append("|---|" + "---|" * rounds)
    for _, names in GROUPS:
        for name in names:
            cells = []
            for s in samples[name]:
                cell = "%.3f / %.3f" % (s["wall"], s["cpu"])
                if "rss_kib" in s:
                    cell += " (%.3f, %d)" % (s["inner"], s["rss_kib"])
                cells.append(cell)
            out.append("| %s | %s |" % (name, " | ".join(cells)))
    out.append("")
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_text("\n".join(out))


CHART_LABELS = ["1 GiB install", "2,000 files", "2,000 files, 1 CA", "download_file", "sha256_file",
                "peak RSS"]


BAR_COLOURS = {True: 0x4c9a5f, False: 0xc44e52, None: 0x9a9a9a}


def write_chart(path, rows, scratch):
    data = Path(scratch) / "ratios.dat"
    with open(data, "w") as out:
        for index, (row, label) in enumerate(zip(rows, CHART_LABELS)):
            target = row["target"] if row["target"] is not None else float("nan")
            colour = BAR_COLOURS[row["met"]]
            out.write('%d "%s" %.4f %.4f %d\n' % (index, label, row["ratio"], target, colour))
    script = """
set terminal pngcairo size 1000,480 font "sans,10" noenhanced
set output '{png}'
set title "QOR engine / anchor: median of the per-round ratios (lower is better)"
set style fill solid 0.6 border -1
set boxwidth 0.6
set yrange [0:{top:.2f}]
set xrange [-0.6:{right:.1f}]
set grid ytics
set ylabel "ratio"
set key top left
plot '{dat}' using 1:3:5:xtic(2) with boxes lc rgb variable title "ratio (green: target met, red: missed)", \\
     '' using 1:4:(0.36) with xerrorbars pt 0 lw 3 lc rgb "#202020" title "target", \\
     '' using 1:($3 / 2):(sprintf("%.2f", $3)) with labels notitle
""".format(png=path, dat=data, right=len(rows) - 0.4,
           top=1.2 * max([row["ratio"] for row in rows] + [row["target"] or 0 for row in rows]))
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["gnuplot"], input=script, text=True, check=True, stdout=subprocess.DEVNULL)


def measure(args):
    layout = Layout(args)
    layout.write_curl_config()
    figures = Figures(layout)
    figures.big_digest = json.loads((layout.srv / "big" / "manifest.json").read_text())["files"][0]["sha256"]
    # Warm cache for the digest figures, and a first use of every program before the rounds.
    subprocess.run(["cat", str(layout.big_file)], stdout=subprocess.DEVNULL, check=True)
    layout.fresh_runs()
    figures.install_small()
    samples = measure_rounds(figures, args.rounds)
    (Path(args.scratch) / "samples.json").write_text(json.dumps(samples))
    rows = figure_rows(samples)
    write_markdown(args.out_md, rows, samples, args.rounds, os.path.basename(args.out_png))
    write_chart(args.out_png, rows, args.scratch)
    for row in rows:
        print("%-55s %10s %10s  ratio %.3f  %s" % (row["label"], row["ours"], row["anchor"], row["ratio"],
                                                  row["target_text"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    data = commands.add_parser("make-data")
    data.add_argument("--scratch", required=True)
    run = commands.add_parser("measure")
    for option in ("--scratch", "--server", "--bench-exe", "--ca", "--full-bundle", "--out-md", "--out-png"):
        run.add_argument(option, required=True)
    run.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    if args.command == "make-data":
        make_data(args)
    else:
        measure(args)


if __name__ == "__main__":
    sys.exit(main())
