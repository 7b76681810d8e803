#!/bin/bash
# One task of a global stability study split over a Slurm job array:
#
#   jid=$(sbatch --parsable --array=1-T \
#           --export=ALL,TASKS=T,STUDY=study.vb,SEED=7,ANSWERS="lower=2 upper=8 pairs=100" \
#           volmar-stability.sbatch)
#   sbatch --dependency=afterok:$jid --export=ALL,PARTS=. volmar-stability-merge.sbatch
#
# STUDY is a volmar-batch script that opens the data and sets the parameters;
# every task runs it with the same SEED and appends its own
#   stability global ANSWERS tasks=T task=I part="PARTS/part-I.txt"
# The task uses the cores of its allocation (--cpus-per-task), 1 by default.
# VOLMAR_BATCH names the program when it is not on the PATH.
# A task that failed is run again on its own with --array=I (same TASKS,
# STUDY, SEED and ANSWERS); see volmar-stability-merge.sbatch.
#SBATCH --job-name=volmar-stability
#SBATCH --output=volmar-stability-%A_%a.out
#SBATCH --cpus-per-task=1
set -euo pipefail
: "${TASKS:?set TASKS to the number of tasks of the array}"
: "${STUDY:?set STUDY to the script that opens the data and sets the parameters}"
: "${SEED:?set SEED: every task must draw from the same seed}"
task=${SLURM_ARRAY_TASK_ID:?run as a job array: sbatch --array=1-TASKS}
parts=${PARTS:-.}
# What goes into the script line: the folder inside quotes, the answers as
# answers. A quote or a control character (a line break above all) would
# end the quoted name or the line, and the rest would be read as script
# words, so such values are refused rather than passed on.
[[ $parts =~ [[:cntrl:]\"] ]] && { echo "PARTS must not hold a quote or a control character" >&2; exit 2; }
[[ ${ANSWERS:-} =~ [[:cntrl:]] ]] && { echo "ANSWERS must be one line of answers" >&2; exit 2; }
[[ $TASKS =~ ^[0-9]+$ ]] || { echo "TASKS must be a whole number" >&2; exit 2; }
{
  cat "$STUDY"
  printf 'stability global %s tasks=%s task=%s part="%s/part-%s.txt" replace=yes\n' \
    "${ANSWERS:-}" "$TASKS" "$task" "$parts" "$task"
} | "${VOLMAR_BATCH:-volmar-batch}" --seed "$SEED" --threads "${SLURM_CPUS_PER_TASK:-1}" -
