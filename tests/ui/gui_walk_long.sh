#!/usr/bin/env bash
# Walks the main window longer than the suite does, seed after seed:
#   tests/ui/gui_walk_long.sh BUILD_FOLDER [FIRST_SEED=100] [SEEDS=20] [STEPS=2000]
# Each failing seed prints its steps; KOV_WALK_SEED=N KOV_WALK_STEPS=M on the test program walks
# one of them again.
set -uo pipefail
build=${1:?usage: gui_walk_long.sh BUILD_FOLDER [FIRST_SEED] [SEEDS] [STEPS]}
first=${2:-100}
count=${3:-20}
steps=${4:-2000}
program="$build/test-programs/test_gui_walk/test_gui_walk"
[ -x "$program" ] || { echo "no $program: build the target test_gui_walk first" >&2; exit 2; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
passed=0
failed=0
for ((seed = first; seed < first + count; ++seed)); do
    if QT_QPA_PLATFORM=offscreen KOV_DATA_DIR="$data" KOV_WALK_SEED=$seed KOV_WALK_STEPS=$steps \
        "$program" --gtest_brief=1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
