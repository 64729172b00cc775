#!/usr/bin/env bash
# Runs every benchmark of the suite once with its defaults and writes the Performance table
# into docs/performance.md. The benchmarks (every program under bench/ named *_bench, listed
# by the build in benchmarks.txt, and scripts/panel-cpu.sh's idle CPU) each measure the work
# against its floor in the same run and print their rows ("@row", bench/table_row.h); this
# script adds the load average and the date as each ends. No figure is written by hand.
#   scripts/bench.sh [BUILD]      BUILD: the build folder (build/bench: a Release build of
#                                 its own, with ccache where the machine has it)
#   scripts/bench.sh --summary    only copies docs/performance.md's summary into README.md
# The summary table of docs/performance.md also goes into README.md, between its markers.
# Settings:
#   ULVO_BENCH_LIMIT=SECONDS        what one benchmark may take before it counts as not
#                                   ended (120)
#   ULVO_BENCH_CPU_SECONDS=SECONDS  each of scripts/panel-cpu.sh's measures (20)
#   ULVO_BENCH_ONLY="NAME ..."      run only these (a benchmark's name, or panel-cpu); the
#                                   table then holds only their rows
#   ULVO_BENCH_JOBS=N               the build's parallel jobs (3)
# Each benchmark's own output is kept in BUILD/bench-logs/NAME.log and NAME.err. Needs
# xvfb-run and xdotool for panel-cpu (scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# README.md's short table is docs/performance.md's summary, copied between the markers.
copy_summary() {
  local readme="$root/README.md" summary
  local begin="<!-- scripts/bench.sh writes the summary from here -->" end="<!-- to here -->"
  grep -qxF "$begin" "$readme" || return 0
  summary=$(mktemp)
  awk '/^### Summary$/ { on = 1; next } on && /^### / { exit } on' "$root/docs/performance.md" |
    sed -e '/./,$!d' > "$summary"
  awk -v begin="$begin" -v end="$end" -v table="$summary" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    skip && $0 == end { skip = 0 }
    !skip { print }' "$readme" > "$readme.new"
  mv "$readme.new" "$readme"
  rm -f "$summary"
  echo "wrote the summary into $readme"
}
if [ "${1:-}" = "--summary" ]; then
  copy_summary
  exit 0
fi

build=${1:-$root/build/bench}
limit=${ULVO_BENCH_LIMIT:-120}
cpu_seconds=${ULVO_BENCH_CPU_SECONDS:-20}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${ULVO_BENCH_JOBS:-3}" --target bench_programs
build=$(cd "$build" && pwd)
logs="$build/bench-logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

names=$(cat "$build/benchmarks.txt")
names="$names panel-cpu"
if [ -n "${ULVO_BENCH_ONLY:-}" ]; then names=$ULVO_BENCH_ONLY; fi

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
begin="<!-- scripts/bench.sh writes from here -->"
end="<!-- to here -->"
for name in $names; do
  if [ "$name" = panel-cpu ]; then
    command=(env -u DISPLAY QT_QPA_PLATFORM=xcb "$root/scripts/panel-cpu.sh" "$build" "$cpu_seconds")
  else
    command=("$build/bin/$name")
  fi
  echo "== $name"
  started=$(date +%s)
  status=0
  timeout --kill-after=10 "$limit" "${command[@]}" > "$logs/$name.log" 2> "$logs/$name.err" || status=$?
  took=$(( $(date +%s) - started ))
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  when=$(date -u '+%Y-%m-%d %H:%M')
  echo "   $took s, status $status, load $load"
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "its floor" "ends within $limit s" \
      "did not end within $limit s" "$load" "$when" "not met" >> "$rows"
  elif ! grep -aq '@row' "$logs/$name.log"; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "its floor" "a figure" \
      "no figure (status $status; see $name.log)" "$load" "$when" "not met" >> "$rows"
  fi
  # A row may follow the benchmark's own last line on the same line, after its colours.
  { grep -ao $'@row\t.*' "$logs/$name.log" || true; } | cut -f2- |
    awk -F'\t' -v OFS='\t' -v load="$load" -v when="$when" '{ print $1, $2, $3, $4, load, when, $5 }' >> "$rows"
done

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?")
table=$(mktemp)
trap 'rm -f "$rows" "$table"' EXIT
{
  echo "$begin"
  cat <<HEAD
Written by \`scripts/bench.sh\` from its own run of every benchmark with its defaults; do not
edit the figures by hand: run the script again. Each benchmark measures the work against its
floor in the same run (the work and its floor take turns, and the ratio is that of their
medians), so a machine busy with other work weighs on both alike; the load average beside
each row is the machine's (1, 5 and 15 minutes) when that benchmark ended. Each benchmark's
own output is in \`${build#"$root"/}/bench-logs/\`; the top of \`scripts/bench.sh\` tells
how to run one alone.

Run at commit $commit on $(nproc) cores.

### Summary

| measure | goal | figure | met |
|---|---|---|---|
HEAD
  awk -F'\t' '{ m = $1; sub(/ \([^()]*\)$/, "", m); printf "| %s | %s | %s | %s |\n", m, $3, $4, $7 }' "$rows"
  cat <<MID

### Every measure

| measure | compared with (its floor, same run) | goal | figure | load average | date (UTC) | met |
|---|---|---|---|---|---|---|
MID
  awk -F'\t' '{ printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7 }' "$rows"
  echo "$end"
} > "$table"

# The table takes the place of the one between the markers; the rest of the file stays.
out="$root/docs/performance.md"
if [ -f "$out" ] && grep -qxF "$begin" "$out" && grep -qxF "$end" "$out"; then
  awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0; next }
    !skip { print }' "$out" > "$out.new"
  mv "$out.new" "$out"
else
  { printf '# Performance\n\n## The latest run\n\n'; cat "$table"; } > "$out"
fi
echo "wrote $out"
copy_summary
