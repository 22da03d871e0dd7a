#!/usr/bin/env bash
# Builds everything and runs every test. Exit code non-zero when any step or test fails.
set -u
cd "$(dirname "$0")"
. scripts/common.sh
ostrel_install_packages
ostrel_install_node_modules
ostrel_build
ctest --test-dir "$OSTREL_BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
