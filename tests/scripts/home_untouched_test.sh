#!/usr/bin/env bash
# Runs the tests that open file dialogs, start controls or use the per-user folders with
# HOME set to a fresh, empty folder and no XDG folders named, as on the machine of a
# developer who runs them, and checks that the folder is still empty afterwards.
#     home_untouched_test.sh TEST-BIN-FOLDER SCRATCH-FOLDER
#   TEST-BIN-FOLDER holds the test programs; the fresh home is made in SCRATCH-FOLDER.
set -uo pipefail
tests=$1
mkdir -p "$2"
home=$(mktemp -d -p "$2" home-check.XXXXXX)
trap 'rm -rf "$home"' EXIT
failed=0

# program and filter: the tests known to write the file dialog's history, a control's
# picture store, the component registry or the serial links' folder under the home.
runs=(
  "platform_base_tests FolderDialogTest.*"
  "logger_tests LoggerWindowTest.BrowseReplacesThePathAndACancelEmptiesIt"
  "pixeta_host_tests PixetaHost.PicksDeletesSavesAndLoadsByNameAndDispid:PixetaHost.AnUnreadablePickKeepsTheSlotAndALoadGoesOn"
  "history_window_tests HistoryGridTest.TheSaveDialogAddsCsvToATypedName"
  "com_tests *"
  "platform_serial_tests SerialDevicePath*"
)
for run in "${runs[@]}"; do
  read -r program filter <<<"$run"
  if [ ! -x "$tests/$program" ]; then
    echo "missing test program $tests/$program"
    failed=1
    continue
  fi
  out=$(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
        "$tests/$program" --gtest_filter="$filter" 2>&1)
  status=$?
  # A filter that matches nothing would check nothing.
  if [ $status -ne 0 ] || ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' <<<"$out"; then
    echo "$program --gtest_filter=$filter did not pass:"
    tail -n 20 <<<"$out"
    failed=1
  fi
done

left=$(find "$home" -mindepth 1 | sed "s|^$home|~|")
if [ -n "$left" ]; then
  echo "the tests left this in the home folder:"
  echo "$left"
  failed=1
fi
exit $failed
