#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian/Ubuntu, as root or via sudo),
# and any further packages named as arguments.
set -euo pipefail
# libfathom1 and fathom: the tablebase library the engine loads when given tables, and its
# command-line prober, which the tablebase tests check the engine against.
needed=(cmake ninja-build g++ libgtest-dev binutils libfathom1 fathom "$@")
missing=()
for package in "${needed[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi
