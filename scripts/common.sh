# Shared by run.sh and test.sh: install missing build packages, then configure and build.
# Settings (environment): OSTREL_BUILD_DIR (default build), OSTREL_CONFIG (Development or DebugGame),
# OSTREL_SANITIZE (e.g. address,undefined or thread), OSTREL_CMAKE_ARGS (extra configure arguments).

OSTREL_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev"

ostrel_install_packages() {
	local missing=""
	for package in $OSTREL_PACKAGES; do
		if ! dpkg -s "$package" >/dev/null 2>&1; then
			missing="$missing $package"
		fi
	done
	[ -z "$missing" ] && return 0
	if [ "$(id -u)" -ne 0 ]; then
		echo "Missing build packages:$missing" >&2
		echo "Install them with: sudo apt-get update && sudo apt-get install -y$missing" >&2
		exit 1
	fi
	echo "Installing missing build packages:$missing"
	apt-get update && apt-get install -y $missing
}

ostrel_build() {
	local root build_dir config
	root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
	build_dir=${OSTREL_BUILD_DIR:-$root/build}
	config=${OSTREL_CONFIG:-Development}
	cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$config" \
		-DOSTREL_SANITIZE="${OSTREL_SANITIZE:-}" ${OSTREL_CMAKE_ARGS:-} >/dev/null || exit 1
	cmake --build "$build_dir" -- -j"$(nproc)" || exit 1
	OSTREL_BUILD_DIR=$build_dir
}
