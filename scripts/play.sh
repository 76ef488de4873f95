#!/usr/bin/env bash
# Builds the engine (profile-guided and link-time optimised, scripts/build-optimised.sh) and starts
# the variant that suits this processor. Build output goes to standard error, so standard output
# carries only the engine's protocol lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
bash "$root/scripts/build-optimised.sh" "$build"
exec "$build/bin/morvath-$(bash "$root/scripts/cpu-variant.sh")"
