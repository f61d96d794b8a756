#!/bin/sh
# Runs the command given with each argument that names a path below the working directory made
# relative to it, so that the command's output does not hold the build folder's own path.
here="$PWD/"
n=$#
while [ "$n" -gt 0 ]; do
  arg=$1
  shift
  n=$((n - 1))
  case "$arg" in
    "$here"?*)
      rest=${arg#"$here"}
      case "$rest" in
        /*) ;;
        # A bare name would be looked up on the path as a command.
        */*) arg=$rest ;;
        *) arg=./$rest ;;
      esac
      ;;
  esac
  set -- "$@" "$arg"
done
exec "$@"
