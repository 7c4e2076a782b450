# Sourced by scripts/test after packages.sh: what the Windows stage needs. The MinGW-w64
# cross compilers with the POSIX thread model (dlib's headers need std::mutex), and Wine for
# both word sizes, the 32-bit half of it from the i386 architecture.
armafit_windows_packages=(
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  wine wine64 wine32:i386)

# ensure_windows_tools: installs those of the above that are missing.
ensure_windows_tools() {
  ensure_architecture i386
  ensure_packages "${armafit_windows_packages[@]}"
}
