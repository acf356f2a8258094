# Sourced by ./run and ./test: installs what a fresh Debian machine lacks.

# What building and running the program needs (./run).
ventrel_run_packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
  qt6-qpa-plugins libgl-dev nlohmann-json3-dev
  fonts-dejavu-core)  # has every character the program draws

# What only the tests need (./test installs both lists).
ventrel_test_packages=(locales fonts-liberation xvfb xauth xdotool x11-utils
  librsvg2-bin desktop-file-utils appstream groff-base  # PNG icons; the install test's validators
  lintian dpkg-dev  # the package test: lintian, and dpkg-shlibdeps for cpack
  mawk
  libxtst-dev libxdamage-dev  # ./benchmark's key presses on a real X server (bench/x11)
  # The end-to-end tests: a window manager, keyboard layouts, and the AT-SPI screen-reader stack.
  openbox x11-xkb-utils dbus-daemon at-spi2-core python3-pyatspi
  orca  # the screen reader the a11y test listens to (its debug log; no speech server needed)
  # The floating keypad on a second window manager and on Wayland.
  icewm weston qt6-wayland
  # The engine and ventrel-eval cross-built for 64-bit ARM and Windows, run under emulation.
  g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64)

ventrel_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ventrel_install_packages() { # package...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    ventrel_sudo apt-get update -qq
    ventrel_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# Locales the tests switch between (decimal point and decimal comma with space grouping).
ventrel_install_test_locales() {
  local want=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 ru_RU.UTF-8)
  local have; have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  for l in "${want[@]}"; do
    local norm; norm=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    if ! grep -qx "$norm" <<<"$have"; then
      ventrel_sudo localedef -i "${l%%.*}" -f UTF-8 "$l" || echo "warning: could not generate locale $l"
    fi
  done
}

ventrel_install_run_deps() {
  ventrel_install_packages "${ventrel_run_packages[@]}"
}

ventrel_install_test_deps() {
  ventrel_install_packages "${ventrel_run_packages[@]}" "${ventrel_test_packages[@]}"
  ventrel_install_test_locales
}

ventrel_configure() { # build dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
}

ventrel_build() { # build dir, then targets (all when none)
  local dir=$1; shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
