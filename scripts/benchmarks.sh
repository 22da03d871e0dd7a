#!/usr/bin/env bash
# Builds the benchmark programs in build-bench (optimised, Development), runs every Google Benchmark program with
# JSON output and a few repetitions, then the end-to-end runner, and writes BENCHMARKS.md at the repository root with
# its plots under docs/benchmarks/.
# Settings (environment):
#   OSTREL_BENCHMARK_REPETITIONS          repetitions of each micro-benchmark (default 7)
#   OSTREL_BENCHMARK_E2E_REPETITIONS      runs of each end-to-end measurement (default 3; they take minutes)
#   OSTREL_BENCHMARK_FILTER               a Google Benchmark filter applied to every micro-benchmark (default: all)
#   OSTREL_BENCHMARK_E2E_ONLY             end-to-end groups to run, e.g. latency,stop (default: all; see
#                                         build-bench/bin/EndToEndRunner --help)
# The raw results (JSON, console output, latency samples) stay in build-bench/benchmark-results/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/common.sh
ostrel_install_packages
command -v python3 >/dev/null || { echo "python3 is needed to write the report" >&2; exit 1; }

build_dir=$root/build-bench
repetitions=${OSTREL_BENCHMARK_REPETITIONS:-7}
e2e_repetitions=${OSTREL_BENCHMARK_E2E_REPETITIONS:-3}
filter=${OSTREL_BENCHMARK_FILTER:-.}
e2e_only=${OSTREL_BENCHMARK_E2E_ONLY:-}

# The tests are not needed here; leaving them out keeps the build short.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Development -DOSTREL_BUILD_BENCHMARKS=ON \
	-DOSTREL_BUILD_TESTS=OFF -DOSTREL_SANITIZE= >/dev/null
cmake --build "$build_dir" --target OstrelBenchmarks -- -j2

results=$build_dir/benchmark-results
rm -rf "$results"
mkdir -p "$results/samples"

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
echo "{\"date\": \"$(date -u +%Y-%m-%dT%H:%M:%SZ)\", \"load_before\": \"$(loadavg)\"," >"$results/environment.json.part"

# Micro-benchmarks run their repetitions in random order, so that a burst of load from elsewhere on the machine
# spreads over all of them instead of spoiling one.
for source in Benchmarks/*Benchmark.cpp; do
	name=$(basename "$source" .cpp)
	echo "== $name ($repetitions repetitions)"
	"$build_dir/bin/$name" \
		--benchmark_filter="$filter" \
		--benchmark_repetitions="$repetitions" \
		--benchmark_enable_random_interleaving=true \
		--benchmark_display_aggregates_only=true \
		--benchmark_out="$results/$name.json" --benchmark_out_format=json \
		>"$results/$name.log" 2>&1 || { echo "$name failed; see $results/$name.log" >&2; exit 1; }
	grep -E '^BM_[^ ]*_median ' "$results/$name.log" || true
done

# The runner shows each run as it ends; its output, the plug-in's log lines included, is kept for the report.
echo "== EndToEndRunner ($e2e_repetitions runs of each measurement)"
"$build_dir/bin/EndToEndRunner" --repetitions "$e2e_repetitions" ${e2e_only:+--only "$e2e_only"} \
	--output "$results/EndToEnd.json" --samples-dir "$results/samples" 2>&1 | tee "$results/EndToEnd.log" ||
	{ echo "EndToEndRunner failed; see $results/EndToEnd.log" >&2; exit 1; }

echo " \"load_after\": \"$(loadavg)\"}" >>"$results/environment.json.part"
mv "$results/environment.json.part" "$results/environment.json"

python3 "$root/scripts/benchmark_report.py" --results "$results" --build "$build_dir" \
	--report "$root/BENCHMARKS.md" --plots "$root/docs/benchmarks"
echo "Wrote BENCHMARKS.md and docs/benchmarks/"
