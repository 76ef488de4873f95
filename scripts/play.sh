#!/usr/bin/env bash
# Builds the engine (profile-guided and link-time optimised, scripts/build-optimised.sh) and starts
# the variant that suits this processor. Build output goes to standard error, so standard output
# carries only the engine's protocol lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
bash "$root/scripts/build-optimised.sh" "$build"
flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
has() { [[ " $flags " == *" $1 "* ]]; }
if has avx2 && has popcnt && has bmi1; then
  variant=avx2
elif has bmi2 && has popcnt && has bmi1; then
  variant=bmi2
else
  variant=base
fi
exec "$build/bin/morvath-$variant"
