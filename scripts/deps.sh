#!/usr/bin/env bash
# Installs the Debian packages that one of the project's commands needs:
#   scripts/deps.sh build    the programs (what scripts/start.sh needs)
#   scripts/deps.sh test     the programs and the test suite with its oracles
#   scripts/deps.sh bench    the programs and the benchmarks with their peers
#   scripts/deps.sh fuzz     clang and its runtime for the fuzz targets
# Safe to repeat: packages that are already there are left alone.
set -euo pipefail

BUILD=(build-essential cmake ninja-build pkg-config qt6-base-dev libsqlite3-dev libsodium-dev libacl1-dev)
case "${1:-}" in
  build) PACKAGES=("${BUILD[@]}") ;;
  test) PACKAGES=("${BUILD[@]}" googletest libgtest-dev libgmock-dev libcrypto++-dev libmhash-dev e2fsprogs
    exfat-fuse exfatprogs fusefat dosfstools) ;;
  bench) PACKAGES=("${BUILD[@]}" libbenchmark-dev libcrypto++-dev libssl-dev python3) ;;
  fuzz) PACKAGES=("${BUILD[@]}" clang libclang-rt-14-dev) ;;
  *)
    echo "usage: scripts/deps.sh build|test|bench|fuzz" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: packages are missing (${missing[*]}) and this is neither root nor a user with sudo." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update; then
  echo "error: apt-get update failed; check the network and the package sources." >&2
  exit 1
fi
if ! "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  echo "error: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
