#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs each for
# SECONDS (default 300) on its seed corpus. Exit code non-zero when a build fails or any target finds a fault.
#   scripts/fuzz.sh [SECONDS]
# Settings (environment): OSTREL_FUZZ_BUILD_DIR (default build-fuzz), OSTREL_FUZZ_TARGETS (default: all four),
# OSTREL_FUZZ_JOBS (build parallelism, default 2).
# New inputs go to <build>/fuzz-corpus/<Target>, crashes and failing inputs to <build>/fuzz-artifacts/<Target>,
# each run's output to <build>/fuzz-logs/<Target>.log. The seeds under Fuzz/Corpus are only read.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
build_dir=${OSTREL_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=${OSTREL_FUZZ_TARGETS:-"PacketParser TcpPacketSplitter ConnectionString HeaderParser"}
jobs=${OSTREL_FUZZ_JOBS:-2}

. "$root/scripts/common.sh"
# libFuzzer comes with clang's runtime libraries.
OSTREL_PACKAGES="$OSTREL_PACKAGES clang libclang-rt-14-dev"
ostrel_install_packages

CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Development \
	-DOSTREL_BUILD_FUZZERS=ON -DOSTREL_SANITIZE=address,undefined -DOSTREL_BUILD_TESTS=OFF >/dev/null || exit 1
build_targets=""
for target in $targets; do
	build_targets="$build_targets ${target}Fuzzer"
done
cmake --build "$build_dir" --target $build_targets -- -j"$jobs" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
plugin_source="$root/OstrelLiveLink/Source/OstrelLiveLinkRuntime"
failed=0
for target in $targets; do
	corpus="$build_dir/fuzz-corpus/$target"
	artifacts="$build_dir/fuzz-artifacts/$target"
	log="$build_dir/fuzz-logs/$target.log"
	mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
	if [ "$target" = HeaderParser ]; then
		# The seeds are the headers the tool really reads, as they are now: the plug-in's and the test fixtures'.
		inputs=("$corpus" "$plugin_source/Public" "$plugin_source/Private")
		for fixture in "$root"/Tests/Engine/HeaderTool/Fixture/Source/*/Public; do
			inputs+=("$fixture")
		done
	else
		inputs=("$corpus" "$root/Fuzz/Corpus/$target")
	fi
	echo "== $target: $seconds s"
	"$build_dir/bin/${target}Fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
		-artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1
	status=$?
	grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/   /'
	if [ $status -ne 0 ]; then
		echo "   FAILED (exit $status); see $log and $artifacts"
		failed=1
	else
		echo "   clean"
	fi
done
exit $failed
