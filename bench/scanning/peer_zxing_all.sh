#!/usr/bin/env bash
# peer_zxing.py over every path of LIST, started again past a picture that aborts it (ZXing
# 1.4's assertion on some 1-D pictures), as the corpus bench does: the whole job's time.
# Usage: peer_zxing_all.sh LIST
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
total=$(wc -l <"$1")
done=0
while [ "$done" -lt "$total" ]; do
  got=$(tail -n +"$((done + 1))" "$1" | /usr/bin/python3 "$here/peer_zxing.py" 2>/dev/null | wc -l)
  done=$((done + got))
  [ "$done" -lt "$total" ] && done=$((done + 1)) # the picture it ended on
done
