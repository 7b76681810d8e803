#!/usr/bin/env bash
# The shipped sbatch scripts pass file and folder names to volmar-batch as
# quoted names only: no word of a name can become a script line or a shell
# command. The scripts run here under bash as Slurm would start them, with
# VOLMAR_BATCH a recorder that keeps the script it is given.
#   sbatch-names.sh VOLMAR_BATCH SOURCE_DIR
set -uo pipefail
batch=$1
src=$2
tmp=$(mktemp -d /tmp/volmar-names.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAILED: $*" >&2
  for log in "$tmp"/*.err "$tmp"/script-*; do [ -f "$log" ] && { echo "----- $log" >&2; cat "$log" >&2; }; done
  exit 1
}
cd "$tmp" || exit 1
cat > record <<REC
#!/bin/bash
n=\$(ls "$tmp" | grep -c '^script-')
tee "$tmp/script-\$n" | exec "$batch" "\$@"
REC
chmod +x record
awk 'BEGIN { srand(3); for (c = 0; c < 60; c++) { g = c % 2; line = "";
  for (v = 0; v < 3; v++) line = line sprintf("%.4f ", (v == 0 ? 6 * g : 0) + rand()); print line } }' > data.dat
printf 'open data.dat cases=60 vars=3\nparameterize lower=2 upper=3 trials=2 epochs=3 neighbor=off\n' > study.vb
answers="lower=2 upper=3 pairs=3"
{ cat study.vb; echo "stability global $answers"; } | "$batch" --seed 5 - > single.out 2> single.err ||
  fail "the single run failed"

# The tasks, then names in the parts folder that would have been script
# lines or shell commands.
mkdir parts
for t in 1 2; do
  SLURM_ARRAY_TASK_ID=$t TASKS=2 STUDY=study.vb SEED=5 ANSWERS="$answers" PARTS=parts VOLMAR_BATCH=./record \
    bash "$src/dist/volmar-stability.sbatch" > "task-$t.out" 2> "task-$t.err" || fail "task $t failed"
done
hostile=(
  'part-1; touch PWNED.txt'
  'part-$(touch PWNED).txt'
  'part-`touch PWNED`.txt'
  $'part-3.txt"\nsave labels PWNED replace=yes\n#.txt'
  $'part-4.txt\nshow variables\n.txt'
  'part-5.txt" "PWNED.txt'
)
for name in "${hostile[@]}"; do cp parts/part-1.txt "parts/$name"; done
rm -f script-*
PARTS=parts VOLMAR_BATCH=./record bash "$src/dist/volmar-stability-merge.sbatch" > merged.out 2> merge.err ||
  fail "the merge refused the folder with the hostile names"
[ -z "$(find . -name '*PWNED*' ! -path './parts/*')" ] || fail "a name was executed: $(find . -name '*PWNED*')"
[ "$(cat script-* | wc -l)" = 1 ] || fail "volmar-batch was given more than one line"
[ "$(cat script-*)" = 'stability merge "parts/part-1.txt" "parts/part-2.txt"' ] ||
  fail "the merge line is not the two parts' names quoted: $(cat script-*)"
[ "$(grep -c 'the merge takes part-NUMBER.txt files only' merge.err)" = ${#hostile[@]} ] ||
  fail "the names left out were not reported"
cmp -s merged.out single.out || { diff single.out merged.out >&2; fail "the merge's lines differ from the single run's"; }

# A folder or answers that would end the quoted name or the line are
# refused, and volmar-batch is not started.
rm -f script-*
for script in volmar-stability volmar-stability-merge; do
  last=ANSWERS
  [ $script = volmar-stability-merge ] && last=RESULTS
  for case in "PARTS=\$'x\\nsave labels PWNED'" "PARTS='x\"y'" "$last=\$'pairs=3\\nsave labels PWNED'"; do
    eval "env SLURM_ARRAY_TASK_ID=1 TASKS=2 STUDY=study.vb SEED=5 VOLMAR_BATCH=./record $case \
      bash '$src/dist/$script.sbatch'" > bad.out 2> bad.err
    [ $? = 2 ] || fail "$script.sbatch with $case was not refused"
  done
done
[ -z "$(ls script-* 2> /dev/null)" ] || fail "volmar-batch was started with a refused name"
[ -z "$(find . -name '*PWNED*' ! -path './parts/*')" ] || fail "a refused name was executed"
echo "hostile part names left out, hostile folders and answers refused, nothing executed"
