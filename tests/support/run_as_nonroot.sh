#!/bin/sh
# Runs a test program as a user who is not root: as the user nobody when started by root (the
# tests of the "nonroot" label: root passes permission bits and a terminal's exclusive mode, so
# what every other user meets is only seen this way), else as the caller. The program and its
# build directory must be readable by nobody, and the tests write only to temporary
# directories of their own.
set -eu
if [ "$(id -u)" = 0 ]; then
  as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
  if ! $as_nobody test -x "$1"; then
    echo "$1 cannot be run by the user nobody: make its build directory readable (umask 022)" >&2
    exit 1
  fi
  exec $as_nobody "$@"
fi
exec "$@"
