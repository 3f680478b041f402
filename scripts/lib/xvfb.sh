# Sourced by scripts: starts a private Xvfb on a free display, exports DISPLAY, stops it on exit.
# Tests that need a real X server (global hotkey, capture window) use this display;
# widget tests run on Qt's offscreen platform and need none.
start_private_xvfb() {
  local n=${LUMIQUILL_XVFB_FIRST:-91}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  LUMIQUILL_XVFB_PID=$!
  trap 'kill "$LUMIQUILL_XVFB_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  export DISPLAY=":$n"
}
