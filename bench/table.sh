# Shared by the scripted benchmarks (sourced): table_row ORDER FIGURE MEASURED REFERENCE COMPARISON GOAL MET(0/1)
# appends a row to the summary scripts/bench prints, when $LUMORA_BENCH_TABLE is set.
table_row() {
  [ -n "${LUMORA_BENCH_TABLE:-}" ] || return 0
  local met="NOT MET"
  [ "$7" = 1 ] && met="met"
  printf '%02d\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$met" >> "$LUMORA_BENCH_TABLE"
}
