#!/usr/bin/env bash
# Prints the CPU variant this machine runs best: avx2 when the processor has AVX2, POPCNT and
# BMI1; else bmi2 when it has BMI2, POPCNT and BMI1; else base (any x86-64 with SSE4.1).
set -euo pipefail
flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
has() { [[ " $flags " == *" $1 "* ]]; }
if has avx2 && has popcnt && has bmi1; then
  echo avx2
elif has bmi2 && has popcnt && has bmi1; then
  echo bmi2
else
  echo base
fi
