#!/usr/bin/env bash
# Builds the program and starts it in its working directory on the bundled
# demonstration data (prepared on first use; existing files are kept).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vanterquill vqtool reference >/dev/null
work="$here/work"
"$build/tools/vqtool" prepare-workdir "$work" "$build/reference" >/dev/null
cd "$work"
exec "$build/src/vanterquill"
