# Shared by run.sh and test.sh: install missing build packages, then configure and build.
# Settings (environment): OSTREL_BUILD_DIR (default build), OSTREL_CONFIG (Development or DebugGame),
# OSTREL_SANITIZE (e.g. address,undefined or thread), OSTREL_CMAKE_ARGS (extra configure arguments).

OSTREL_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libboost-dev chromium"
# Node.js and npm install three.js (the web view) and puppeteer-core (its tests); Debian's are used when the machine
# has none of its own.
command -v node >/dev/null 2>&1 || OSTREL_PACKAGES="$OSTREL_PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || OSTREL_PACKAGES="$OSTREL_PACKAGES npm"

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
	apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing || exit 1
}

# The npm packages of package.json, at the versions package-lock.json fixes, when node_modules is missing.
ostrel_install_node_modules() {
	local root
	root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
	[ -d "$root/node_modules" ] && return 0
	echo "Installing the npm packages (npm ci)"
	(cd "$root" && npm ci --no-audit --no-fund) || { echo "npm ci failed in $root" >&2; exit 1; }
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
