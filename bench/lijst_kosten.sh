#!/usr/bin/env bash
# What one added and one removed site cost the program, per list length, in a group and outside
# one: bench/lijst_bench.cpp's BM_site_erbij and BM_site_weg, each case in a process of its own so
# that its resident memory (rss_MB after the run, piek_MB at its highest) is its own. Prints the
# machine's load before and after, since other work on the machine moves the figures.
#
#   bench/lijst_kosten.sh [bench binary] [list lengths...]
#   bench/lijst_kosten.sh build/bench/torvel_bench 3 100000 1000000
#
# Fails when a case could not build its list or gave no figure.
set -euo pipefail
bench=${1:-build/bench/torvel_bench}
shift || true
lengtes=("$@")
[ ${#lengtes[@]} -gt 0 ] || lengtes=(3 100000 1000000)
[ -x "$bench" ] || { echo "geen bench: $bench" >&2; exit 1; }

echo "belasting voor: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-9s %-5s %12s %12s %6s %9s %9s\n' opdracht sites vuur cpu_ms echt_ms keer rss_MB piek_MB
for opdracht in erbij weg; do
  for sites in "${lengtes[@]}"; do
    for vuur in 0 1; do
      uit=$("$bench" --benchmark_filter="^BM_site_${opdracht}/sites:${sites}/vuur:${vuur}/" \
        --benchmark_min_time="${MIN_TIJD:-2}" --benchmark_format=json 2>/dev/null) || {
        echo "BM_site_${opdracht} met ${sites} sites (vuur ${vuur}) mislukte" >&2
        exit 1
      }
      regel=$(node -e '
        const b = JSON.parse(require("fs").readFileSync(0, "utf8")).benchmarks;
        if (!b || b.length !== 1 || b[0].error_occurred) process.exit(1);
        const r = b[0];
        const ms = (t) => (r.time_unit === "ms" ? t : r.time_unit === "us" ? t / 1000 : t / 1e6).toFixed(2);
        console.log([ms(r.cpu_time), ms(r.real_time), r.iterations, r.rss_MB.toFixed(0), r.piek_MB.toFixed(0)].join(" "));
      ' <<<"$uit") || {
        echo "BM_site_${opdracht} met ${sites} sites (vuur ${vuur}) gaf geen cijfer" >&2
        exit 1
      }
      # shellcheck disable=SC2086
      printf '%-12s %-9s %-5s %12s %12s %6s %9s %9s\n' "$opdracht" "$sites" "$vuur" $regel
    done
  done
done
echo "belasting na: $(cut -d' ' -f1-3 /proc/loadavg)"
