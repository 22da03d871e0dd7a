#!/usr/bin/env bash
# Builds everything and runs the main job: the Live Link host with the plug-in. Arguments go to the host.
set -u
cd "$(dirname "$0")"
. scripts/common.sh
ostrel_install_packages
ostrel_install_node_modules
ostrel_build
exec "$OSTREL_BUILD_DIR/bin/LiveLinkHost" "$@"
