#!/usr/bin/env bash
# make_template.sh DIR: the Wine prefix that every Wine test of a build tree copies.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/wine.sh"
make_template "$1"
