# Sourced by test.sh and run.sh: installs the Debian packages the build needs
# and builds build/ the same way for both.
HALCYRA_PACKAGES=(build-essential cmake ninja-build python3 libgtest-dev libgmock-dev
                  zlib1g-dev libjemalloc-dev libboost-regex-dev libssl-dev openssl socat iproute2 libxml2-utils clang libclang-rt-dev
                  libfribidi-dev libkrb5-dev gss-ntlmssp gss-ntlmssp-dev curl libcurl4-openssl-dev ffmpeg libsodium-dev
                  python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
                  gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad dosfstools mtools sqlite3
                  qt6-base-dev libxcb1-dev fonts-dejavu-core fonts-liberation2 oxygen-icon-theme xvfb xauth xdotool twm at-spi2-core dbus-daemon libglib2.0-bin desktop-file-utils
                  poppler-utils libbenchmark-dev libsqlite3-dev)

halcyra_install_packages() {
  local missing=()
  for p in "${HALCYRA_PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# One build configuration for test.sh and run.sh, so that neither rebuilds the
# other's work: -O1 without debug information compiles in two thirds of the
# time (configure build/ with -DHALCYRA_DEBUG_INFO=ON by hand for a build to debug).
# halcyra_build [target...]: the targets named, else everything.
halcyra_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_DEBUG_INFO=OFF
  if [ $# -gt 0 ]; then
    cmake --build build -j "$(nproc)" --target "$@"
  else
    cmake --build build -j "$(nproc)"
  fi
}
