# The one configuration of the one build folder that run-demo.sh,
# run-tests.sh and make-package.sh share, so that none of them rebuilds
# what another has built. Sourced, not run.
BUILD=build
kivo_configure() {
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_WERROR=ON "${launcher[@]}" >/dev/null
}
