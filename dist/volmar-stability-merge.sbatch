#!/bin/bash
# The merge of a split global stability study (see volmar-stability.sbatch),
# run after every task has ended well:
#
#   mid=$(sbatch --parsable --dependency=afterok:$jid \
#           --export=ALL,PARTS=.,RESULTS="values=stab.txt chart=stab.png" volmar-stability-merge.sbatch)
#
# Its output (volmar-stability-merge-JOB.out) holds the study's lines,
# exactly as the single run prints them; its messages go to
# volmar-stability-merge-JOB.err.
#
# When a task fails, Slurm cancels this job (--kill-on-invalid-dep) instead
# of leaving it waiting for ever. Run the failed task I again and the merge
# after it:
#
#   jid2=$(sbatch --parsable --array=I --export=ALL,TASKS=T,... volmar-stability.sbatch)
#   sbatch --dependency=afterany:$jid,afterok:$jid2 --export=ALL,... volmar-stability-merge.sbatch
#
# The merge takes the files PARTS/part-NUMBER.txt and no others; their names
# go into the volmar-batch line as quoted file names only.
#SBATCH --job-name=volmar-stability-merge
#SBATCH --output=volmar-stability-merge-%j.out
#SBATCH --error=volmar-stability-merge-%j.err
#SBATCH --kill-on-invalid-dep=yes
set -euo pipefail
parts=${PARTS:-.}
[[ $parts =~ [[:cntrl:]\"] ]] && { echo "PARTS must not hold a quote or a control character" >&2; exit 2; }
[[ ${RESULTS:-} =~ [[:cntrl:]] ]] && { echo "RESULTS must be one line of answers" >&2; exit 2; }
shopt -s nullglob
line="stability merge"
count=0
for f in "$parts"/part-*.txt; do
  name=${f##*/}
  if [[ ! $name =~ ^part-[0-9]+\.txt$ ]]; then
    printf 'left out %q: the merge takes part-NUMBER.txt files only\n' "$name" >&2
    continue
  fi
  line+=" \"$parts/$name\""
  count=$((count + 1))
done
[ $count -gt 0 ] || { echo "no part files in $parts" >&2; exit 1; }
# The result files are the job's to write: replaced when they exist.
[ -z "${RESULTS:-}" ] || line+=" $RESULTS replace=yes"
printf '%s\n' "$line" | "${VOLMAR_BATCH:-volmar-batch}" -
