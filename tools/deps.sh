# Sourced by ./run and ./test: installs what a fresh Debian machine lacks.

# What building and running the program needs (./run).
ventrel_run_packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
  qt6-qpa-plugins libgl-dev libxcb1-dev nlohmann-json3-dev
  fonts-dejavu-core)  # has every character the program draws

# What only the tests need (./test installs both lists).
ventrel_test_packages=(locales fonts-liberation xvfb xauth xdotool x11-utils
  librsvg2-bin desktop-file-utils appstream groff-base  # PNG icons; the install test's validators
  lintian dpkg-dev  # the package test: lintian, and dpkg-shlibdeps for cpack
  mawk
  xclip  # text read back from the clipboard in the hand checks on a real X server
  libxtst-dev libxdamage-dev  # ./benchmark's key presses on a real X server (bench/x11)
  # The end-to-end tests: a window manager, keyboard layouts, and the AT-SPI screen-reader stack.
  openbox x11-xkb-utils dbus-daemon at-spi2-core python3-pyatspi
  orca  # the screen reader the a11y test listens to (its debug log; no speech server needed)
  # The floating keypad on more window managers and on Wayland.
  icewm fluxbox twm weston qt6-wayland
  imagemagick  # screenshots of a test display (import -window root)
  # The engine and ventrel-eval cross-built for 64-bit ARM and Windows, run under emulation.
  g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64)

# What tools/check-format needs: the one clang-format whose layout .clang-format describes.
ventrel_format_packages=(clang-format-19)

ventrel_sudo() {
  if [ "$EUID" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Says what to install and stops the script: for a user who cannot install, or when apt failed.
ventrel_missing_packages() { # reason, package...
  local reason=$1; shift
  {
    echo "$reason"
    echo "These Debian packages are missing: $*"
    echo "Install them as root (or ask your administrator), then try again:"
    echo "  apt-get install $*"
  } >&2
  exit 1
}

ventrel_install_packages() { # package...
  local missing=() installed p
  # One query for all: a package dpkg has never seen prints nothing.
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null | awk '$2 == "ii" { print $1 }') || true
  for p in "$@"; do
    [[ $'\n'$installed$'\n' == *$'\n'"$p"$'\n'* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$EUID" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    ventrel_missing_packages "Not root, and sudo is not installed." "${missing[@]}"
  fi
  echo "Installing: ${missing[*]}" >&2
  if ! ventrel_sudo apt-get update -qq >&2 ||
    ! ventrel_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; then
    ventrel_missing_packages "Installing with apt-get failed (see above)." "${missing[@]}"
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
  ventrel_install_packages "${ventrel_run_packages[@]}" "${ventrel_test_packages[@]}" "${ventrel_format_packages[@]}"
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
