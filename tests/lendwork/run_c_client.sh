#!/bin/sh
# The C client on a fresh demo catalogue:
#   run_c_client.sh <client> <liblendwork.so> <libwaitobj.so> <lendwork_demo>
set -eu
work=$(mktemp -d "${KORA_TEST_TMP:-/tmp}/lendwork-c-XXXXXX")
trap 'rm -rf "$work"' EXIT
export KORA62_HOME="$work/home" KORA62_WINDIR="$work/windows" TMPDIR="$work/tmp"
mkdir -p "$KORA62_HOME" "$KORA62_WINDIR" "$TMPDIR"
"$4" "$KORA62_HOME"
"$1" "$2" "$3" "$KORA62_HOME/CATALOGO.MDB"
