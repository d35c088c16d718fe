#!/bin/sh
# Runs a test program in a network namespace of its own, with only the
# loopback device and the product's fixed ports reserved, so that tests on
# those ports can run side by side.
exec unshare -n -- sh -c '
  ip link set lo up
  echo 33210-33212,38080 >/proc/sys/net/ipv4/ip_local_reserved_ports 2>/dev/null || true
  exec "$@"' in-private-network "$@"
