#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the headless runs
# need. Quick when everything is there: one dpkg query, no network.
set -euo pipefail

PACKAGES=(
  # build; ccache and mold only make it quicker. The players: DUMB plays the
  # four-channel MOD, libopenmpt every other module (libopenmpt-dev pulls in
  # libopenmpt0, which the programs need to run)
  cmake make g++ pkg-config ccache mold
  liballegro4-dev libdumb1-dev libopenmpt-dev libopenmpt0
  # unit tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # sanitizer and fuzzing builds (libclang-rt-dev holds libFuzzer and the sanitizer runtimes)
  clang libclang-rt-dev
  # headless runs: X server, screenshots, keys, sound capture and conversion
  xvfb x11-apps xdotool imagemagick sox alsa-utils
  # video rendering: the encoder and ffprobe
  ffmpeg
  # the end-to-end harness and tests
  python3
  # the manual pages (from --help) and the Debian package: dpkg-shlibdeps and
  # file for CPack's dependency list, lintian for the package check of ./test,
  # faketime for the test that writes the manual pages under other clocks
  help2man dpkg-dev file lintian faketime
)

# One query for all of them; a package dpkg has never heard of prints nothing.
installed=" $(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null |
              awk '$1 == "installed" { printf "%s ", $2 }' || true) "
missing=()
for p in "${PACKAGES[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
