#!/usr/bin/env bash
# Builds the native executable and runs it; arguments are passed on to it.
#
#   bash tools/run.sh                  the whole suite
#   bash tools/run.sh ui_scoped        only the tests whose name contains ui_scoped
#   bash tools/run.sh --help           the executable's own help
#
# Installs only what the native build needs (cmake, ninja-build, g++) when missing, and builds
# only the product: GoogleTest and the project's own tests are not needed for it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/install-deps.sh --native-only >&2
cmake --preset linux >&2
cmake --build --preset linux --target dashboard_refresh_tests >&2
exec build/linux/bin/dashboard_refresh_tests "$@"
