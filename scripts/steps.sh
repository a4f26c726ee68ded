# Sourced by run.sh and test.sh: says what each long step does before it starts, and shows the build's
# progress (ninja's own [done/total] line) while it runs.

step() {
  printf '\n==> %s\n' "$*"
}

# cmake --build with its arguments; on a terminal ninja keeps one line of progress, elsewhere (CI logs)
# it prints a line per step, so the log shows how far the build got.
build_with_progress() {
  local build=$1
  shift
  NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %p] "} cmake --build "$build" "$@"
}
