# Sourced by scripts/test: runs node test files side by side, each in a
# network namespace of its own (only the loopback device, the fixed ports
# reserved), so that files that start the stand-in core and panel on the
# product's fixed ports never meet. Where namespaces cannot be made, the files
# run one at a time in the machine's network, as before.

# How many files run at once: half the processors (each file runs a browser
# or a desktop app with its core and panel), at least one, at most six.
isolated_test_jobs() {
  local jobs=$(( $(nproc) / 2 ))
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  if [ "$jobs" -gt 6 ]; then jobs=6; fi
  echo "$jobs"
}

# run_isolated_test_files LABEL DISPLAYS FILE...
# DISPLAYS is "x" to give each file a virtual X server and a private session
# bus, "-" for none. Each file's output goes to build/test-logs/LABEL/; a
# file that fails has its output printed. Returns non-zero when any failed.
run_isolated_test_files() {
  local label="$1" displays="$2"
  shift 2
  local logs="build/test-logs/$label"
  rm -rf "$logs"
  mkdir -p "$logs"
  if ! unshare -n true 2>/dev/null; then
    local failed=0 file
    for file in "$@"; do
      if [ "$displays" = x ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- node --test "$file" || failed=1
      else
        node --test "$file" || failed=1
      fi
    done
    return "$failed"
  fi

  # Only this function's own jobs are waited for: the caller may have others
  # running (the sanitizer builds).
  local jobs index=0 file finished pid
  local running=()
  jobs="$(isolated_test_jobs)"
  for file in "$@"; do
    index=$((index + 1))
    while [ "${#running[@]}" -ge "$jobs" ]; do
      finished=""
      wait -n -p finished "${running[@]}" || true
      local still=()
      for pid in "${running[@]}"; do
        if [ "$pid" != "$finished" ]; then still+=("$pid"); fi
      done
      running=("${still[@]}")
    done
    (
      name="$(basename "$file" .mjs)"
      log="$logs/$name.log"
      started=$SECONDS
      # A display number of its own per file: the X lock files in /tmp are
      # shared by every namespace.
      command=(node --test "$file")
      if [ "$displays" = x ]; then
        command=(xvfb-run -n "$((140 + index))" -s "-screen 0 1280x1024x24" dbus-run-session -- "${command[@]}")
      fi
      if run_in_private_network "$log" "${command[@]}"; then
        echo "ok   $file ($((SECONDS - started)) s)"
      else
        echo "FAIL $file ($((SECONDS - started)) s); its output:"
        cat "$log"
        touch "$logs/$name.failed"
      fi
    ) &
    running+=("$!")
  done
  for pid in "${running[@]}"; do wait "$pid" || true; done
  if compgen -G "$logs/*.failed" >/dev/null; then
    echo "$label: failed: $(cd "$logs" && ls -- *.failed | sed 's/\.failed$//' | tr '\n' ' ')"
    return 1
  fi
  echo "$label: all $index files passed"
}

# run_in_private_network LOG COMMAND...: runs COMMAND with its output in LOG,
# in a network namespace of its own where one can be made (then two such
# runs may both use the fixed ports at once), else in the machine's network.
run_in_private_network() {
  local log="$1"
  shift
  if unshare -n true 2>/dev/null; then
    unshare -n -- bash -c '
      ip link set lo up
      echo 33210-33212,38080 >/proc/sys/net/ipv4/ip_local_reserved_ports 2>/dev/null || true
      exec "$@"' isolated "$@" >"$log" 2>&1
  else
    "$@" >"$log" 2>&1
  fi
}
