#!/usr/bin/env bash
# Installs everything the build, the tests and the Wine runs need on Debian 12.
# Safe to run again: every step checks before it acts.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build clang clang-format libclang-rt-14-dev shellcheck
  googletest libgtest-dev libbenchmark-dev libssl-dev libuchardet-dev libicu-dev pkg-config
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix-runtime
  wine wine32:i386 xvfb xdotool imagemagick x11-utils python3 python3-pefile
  fonts-wqy-microhei fonts-wine locales aria2 wget
  xdg-utils libnotify-bin desktop-file-utils
  emscripten nodejs chromium chromium-driver python3-selenium firefox-esr
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
elif [ -n "${need_update:-}" ]; then
  $SUDO apt-get update -q
fi

if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# Debian's nodejs comes without npm; a Node.js from elsewhere brings its own.
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y -q --no-install-recommends npm
fi
root="$(cd "$(dirname "$0")/.." && pwd)"

# axe-core, which the page test runs in the browser, from npm into build/.
axe_version=4.14.1
axe="$root/build/node/node_modules/axe-core"
if ! grep -qs "\"version\": \"$axe_version\"" "$axe/package.json"; then
  npm install --prefix "$root/build/node" --no-save --no-package-lock --no-audit --no-fund "axe-core@$axe_version"
fi

# web-ext, which checks the browser extension's Firefox build, from npm into
# build/web-ext (a folder of its own: npm prunes what another install put in
# its folder).
web_ext_version=10.9.0
web_ext="$root/build/web-ext/node_modules/web-ext"
if ! grep -qs "\"version\": \"$web_ext_version\"" "$web_ext/package.json"; then
  npm install --prefix "$root/build/web-ext" --no-save --no-package-lock --no-audit --no-fund "web-ext@$web_ext_version"
fi
