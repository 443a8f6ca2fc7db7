#!/usr/bin/env bash
# Installs the Debian packages the build needs. Safe to repeat: packages that
# are already there are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libsqlite3-dev libsodium-dev
  clang libclang-rt-14-dev
  libcrypto++-dev libssl-dev libmhash-dev python3
  xvfb
  e2fsprogs
)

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
