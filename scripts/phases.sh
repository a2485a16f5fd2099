# Sourced by scripts/test and scripts/fuzz: the wall and CPU time of each phase of a
# run. CPU time is the user and system time of this shell's finished children, so a
# phase counts every process it started and waited for.
#
# phase_begin NAME; ...; phase_end   appends "NAME<TAB>wall<TAB>cpu" to $SK_PHASE_LOG
#                                    (and "<TAB>beside" when SK_PHASE_BESIDE=1: the
#                                    phase ran beside others, its wall time is theirs)
# phase_table                        prints the table of $SK_PHASE_LOG

sk_phase_ticks=$(getconf CLK_TCK 2>/dev/null || echo 100)

sk_phase_cpu() {
  # Fields 16 and 17 of /proc/PID/stat: the children's user and system ticks. The
  # command name (field 2) is in parentheses and may hold spaces: cut after it.
  local stat rest
  stat=$(</proc/$$/stat)
  rest=${stat##*) }
  # shellcheck disable=SC2086
  set -- $rest
  echo $(( ${14} + ${15} ))
}

phase_begin() {
  phase_end
  sk_phase_name=$1
  sk_phase_wall0=$(date +%s%N)
  sk_phase_cpu0=$(sk_phase_cpu)
}

phase_end() {
  [ -n "${sk_phase_name:-}" ] || return 0
  local wall cpu
  wall=$(( ($(date +%s%N) - sk_phase_wall0) / 1000000 ))
  cpu=$(( ($(sk_phase_cpu) - sk_phase_cpu0) * 1000 / sk_phase_ticks ))
  local beside=
  [ "${SK_PHASE_BESIDE:-}" = 1 ] && beside=$'\tbeside'
  [ -n "${SK_PHASE_LOG:-}" ] && printf '%s\t%s\t%s%s\n' "$sk_phase_name" "$wall" "$cpu" "$beside" >>"$SK_PHASE_LOG"
  sk_phase_name=
}

phase_table() {
  [ -s "${SK_PHASE_LOG:-}" ] || return 0
  awk -F'\t' -v cores="$(nproc 2>/dev/null || echo 1)" '
    BEGIN { printf "%-14s %10s %10s\n", "phase", "wall s", "CPU s" }
    $4 == "beside" { printf "%-14s %10.1f %10.1f\n", $1 " *", $2 / 1000, $3 / 1000; c += $3; b = 1; next }
    { printf "%-14s %10.1f %10.1f\n", $1, $2 / 1000, $3 / 1000; w += $2; c += $3 }
    END {
      printf "%-14s %10.1f %10.1f\n", "all", w / 1000, c / 1000
      if (b) print "(* ran beside the other phases, on the cores they left idle: its wall time is not in the total)"
      printf "(%d cores; the CPU time alone needs at least %.1f min on 2 cores, %.1f on 4)\n",
             cores, c / 1000 / 2 / 60, c / 1000 / 4 / 60
    }' "$SK_PHASE_LOG"
}
