# Shared by the scripts that drive windows on a private X server; sourced,
# not run. The caller sets `work` (its temporary folder) and `me` first.
#
#   stop_group PID          TERM to the process group, KILL after 5 s at most
#   start_xvfb WxHxD BOUND  starts Xvfb on a free display (-displayfd) and
#                           exports DISPLAY; sets xvfb_pid; fails after BOUND s
#   start_openbox BOUND     starts openbox on it; sets wm_pid; fails after BOUND s

# TERM to the process group, KILL to what is left of it after 5 s at most.
stop_group() {
  local pid=$1 i
  kill -TERM -- "-$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The server picks its own display number, so parallel runs never collide.
start_xvfb() {
  local screen=$1 bound=$2 start=$SECONDS display=""
  setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
  xvfb_pid=$!
  while [ $((SECONDS - start)) -lt "$bound" ]; do
    display=$(head -n 1 "$work/display" 2>/dev/null || true)
    [ -z "$display" ] || break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "$me: Xvfb did not start:" >&2
    tail -n 20 "$work/xvfb.log" >&2 || true
    return 1
  fi
  export DISPLAY=":$display"
}

# The manager announces itself with _NET_SUPPORTING_WM_CHECK once it owns
# the screen.
start_openbox() {
  local bound=$1 start=$SECONDS
  setsid openbox --sm-disable >"$work/wm.log" 2>&1 </dev/null &
  wm_pid=$!
  while [ $((SECONDS - start)) -lt "$bound" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$me: openbox did not start:" >&2
  tail -n 5 "$work/wm.log" >&2 || true
  return 1
}
