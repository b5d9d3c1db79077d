#!/bin/sh
# Runs a command so that it ends whole when the process running it ends, however that ends (a
# SIGKILL to its process group included): the command runs as the first process of a PID namespace
# of its own, which the kernel kills when this process goes (unshare --kill-child), and with it every
# process in the namespace. A build needs this: ninja starts each compiler in a process group of its
# own, so a signal to the caller's group never reaches them. The namespace sees its own /proc
# (--mount-proc): a program that reads its own threads there, as LeakSanitizer does in a tool the
# build runs, must find itself under its own pid. As root the namespaces are made directly, as another
# user inside a user namespace of its own (files made keep that user as owner); where the system
# allows neither, the command runs as it is.
#   scripts/geheel.sh COMMAND [ARGUMENT...]
set -eu
for ruimte in "--pid --mount-proc" "--user --map-root-user --pid --mount-proc"; do
  # shellcheck disable=SC2086
  if unshare $ruimte --fork --kill-child true 2>/dev/null; then
    exec unshare $ruimte --fork --kill-child -- "$@"
  fi
done
exec "$@"
