# Shared set-up of run.sh and test.sh: Debian packages, then an incremental
# CMake + Ninja build. Sourced, not run.

VEX_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libmp3lame-dev
  libsndfile1-dev libjsoncpp-dev libpoco-dev
  fonts-dejavu-core
  imagemagick ffmpeg libxml2-utils sox lame python3-pil libjpeg-turbo-progs
  python3-olefile python3-lxml libgsf-bin python3-fonttools librsvg2-bin chromium
  python3-shapely
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-qpa-plugins
)

vex_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

vex_install_packages() {
  local missing=()
  local p
  for p in "${VEX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    vex_as_root apt-get update -qq
    vex_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# vex_build DIR [cmake options...]
vex_build() {
  local dir=$1
  shift
  local fixtures
  fixtures="$(cd "$VEX_ROOT/.." && pwd)/shared/fixtures"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VEX_ROOT" -B "$dir" -G Ninja -DVEX_FIXTURES_DIR="$fixtures" "$@"
  fi
  # VEX_WERROR=ON (as CI sets it) makes every compiler warning an error;
  # OFF turns that back off in a build folder that had it.
  if [ -n "${VEX_WERROR:-}" ]; then
    cmake -B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR="$VEX_WERROR" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}

VEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
