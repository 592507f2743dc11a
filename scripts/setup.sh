#!/usr/bin/env bash
# Installs what TAMRIS needs to build, test and look at itself on Debian 12.
set -euo pipefail
packages=(build-essential cmake qtbase5-dev libqwt-qt5-dev libeigen3-dev libgsl-dev
          libgtest-dev libbenchmark-dev xvfb xauth locales poppler-utils
          fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale for the locale tests, which skip without it.
has_comma_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
if ! has_comma_locale; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -f /etc/locale.gen ]; then
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen || true
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null || true
    $sudo locale-gen >/dev/null 2>&1 || true
  fi
fi
if ! has_comma_locale; then
  {
    echo "=================================================================="
    echo "WARNING: the comma-decimal locale de_DE.UTF-8 could not be made."
    echo "The tests of numbers under a comma locale will be SKIPPED."
    echo "Enable de_DE.UTF-8 in /etc/locale.gen and run locale-gen."
    echo "=================================================================="
  } >&2
fi
