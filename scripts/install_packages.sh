#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; a warm machine installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config g++
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libasio-dev
  libbrotli-dev zlib1g-dev libdbus-1-dev libicu-dev
  iproute2 nftables dbus python3
  dbus-daemon gnome-keyring python3-dbus python3-gi python3-cryptography
  at-spi2-core gir1.2-atspi-2.0
  python3-pil chromium chromium-headless-shell fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  xvfb xauth imagemagick fonts-dejavu-core xdotool xclip
)

# The page is built with Node; a machine that already has `node` keeps it (Debian's is the fallback).
if ! command -v node >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
