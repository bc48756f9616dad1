#!/usr/bin/env bash
# Faults through the command: a publish that meets a full disk, a denied
# permission or a folder that became a file ends with the documented exit
# code, loses no published file it should keep, and the next run, once the
# fault is gone, converges on the project's files.
#
#   publish_faults_test.sh CASE COMMAND
#
# Exit code 0 when all holds, 77 when the case cannot be set up here (it says
# why), 1 on a failure.
set -uo pipefail
# shellcheck source=tests/tree_state.sh
source "$(dirname "${BASH_SOURCE[0]}")/tree_state.sh"

case_name=$1
command=$2

work="$(mktemp -d "${TMPDIR:-/tmp}/deploycore-faults.XXXXXX")"
cleanup_steps=()
cleanup() {
  local step
  for step in "${cleanup_steps[@]}"; do eval "$step"; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
project="$work/project"
source_tree="$project/app"
published="$project/.deploy/default/site/app"
# A prefix that runs a command as another user (for the permission cases).
as_user=()

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- standard output"
  cat "$work/out"
  echo "--- standard error"
  cat "$work/err"
  exit 1
}
skip() {
  echo "SKIPPED ($case_name): $*"
  exit 77
}

status=0
run() {
  "${as_user[@]}" "$command" "$@" "$project/Project.proj" >"$work/out" 2>"$work/err"
  status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit code $status, expected $1"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "standard output lacks: $1"; }
expect_no_out() { ! grep -qF -- "$1" "$work/out" || fail "standard output has: $1"; }

# The project: one target that publishes every file below app/.
mkdir -p "$source_tree/sub" "$source_tree/keep"
touch "$project/Project.proj"
cat >"$project/project.deploy" <<'XML'
<Deploy><Platform name="site"><Target name="app" deploy="all-files"/></Platform></Deploy>
XML
echo "a" >"$source_tree/a.txt"
echo "b" >"$source_tree/sub/b.txt"
echo "c" >"$source_tree/sub/c.txt"
echo "k" >"$source_tree/keep/k.txt"
head -c 600000 /dev/urandom >"$source_tree/mid.bin"

# The destination holds the project's files, and a further run copies nothing.
expect_converged() {
  expect_equal_trees "$source_tree" "$published" files "the project"
  run publish
  expect_status 0
  expect_out "Summary: 0 copied, 0 transformed,"
  expect_out " 0 deleted, 0 failed;"
}

# Remembers the destination's bytes, for expect_kept.
snapshot() { digests_of "$published" >"$work/snapshot"; }
# Each named published file (relative to app/) still has the bytes it had
# at the snapshot.
expect_kept() {
  local name
  for name in "$@"; do
    grep -qF "  ./$name" "$work/snapshot" || fail "$name was not in the snapshot"
    [ "$(cd "$published" && md5sum "./$name" 2>/dev/null)" = "$(grep -F "  ./$name" "$work/snapshot")" ] ||
      fail "the published $name was lost or changed"
  done
}

# Mode bits deny nothing to root: root runs the command as nobody.
run_as_nobody() {
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "root without setpriv cannot drop its privileges"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    chown -R nobody "$work"
    "${as_user[@]}" test -x "$command" || skip "nobody cannot run $command"
  fi
}

first_publish() {
  run publish
  expect_status 0
  expect_converged
  snapshot
}

case "$case_name" in
  full-disk)
    # The destination on a file system of 2 MB.
    mkdir -p "$project/.deploy"
    mount -t tmpfs -o size=2m deploycore-faults "$project/.deploy" 2>/dev/null ||
      skip "no small file system can be mounted here (that needs root and the right to mount)"
    cleanup_steps+=("umount '$project/.deploy'")
    first_publish

    # A new file larger than the disk, and a published one rewritten so that
    # its copy beside the old one does not fit: both fail, the old one stays
    # whole, the small change is still published.
    head -c 3000000 /dev/urandom >"$source_tree/big.bin"
    head -c 1700000 /dev/urandom >"$source_tree/mid.bin"
    echo "a, changed" >"$source_tree/a.txt"
    run publish
    expect_status 3
    expect_out "Error 28 when copying file ./app/big.bin to $published/big.bin. Error message: "
    expect_out "Error 28 when copying file ./app/mid.bin to $published/mid.bin. Error message: "
    expect_out "Summary: 1 copied, 0 transformed, 3 up to date, 0 kept, 0 deleted, 2 failed;"
    expect_kept mid.bin sub/b.txt sub/c.txt keep/k.txt
    cmp -s "$source_tree/a.txt" "$published/a.txt" || fail "a.txt was not copied"
    [ -z "$(temporary_files_in "$published")" ] || fail "a failed copy left a temporary file"
    [ ! -e "$published/big.bin" ] || fail "a failed copy left big.bin"

    mount -o remount,size=16m "$project/.deploy" || fail "the file system could not be enlarged"
    run publish
    expect_status 0
    expect_out "Summary: 2 copied, 0 transformed, 4 up to date, 0 kept, 0 deleted, 0 failed;"
    expect_converged
    ;;

  permission-denied)
    run_as_nobody
    first_publish

    # A source that cannot be read: reported, its published copy stays.
    echo "a, changed" >"$source_tree/a.txt"
    chmod 000 "$source_tree/a.txt"
    run publish
    expect_status 3
    expect_out "Error 13 when copying file ./app/a.txt to $published/a.txt. Error message: "
    expect_out "Summary: 0 copied, 0 transformed, 4 up to date, 0 kept, 0 deleted, 1 failed;"
    expect_kept a.txt
    chmod 644 "$source_tree/a.txt"
    run publish
    expect_status 0
    expect_converged
    snapshot

    # A published folder that may not be written: a changed file in it is
    # reported and keeps its published copy.
    echo "b, changed" >"$source_tree/sub/b.txt"
    chmod 555 "$published/sub"
    run publish
    chmod 755 "$published/sub"
    expect_status 3
    expect_out "Error 13 when copying file ./app/sub/b.txt to $published/sub/b.txt. Error message: "
    expect_kept sub/b.txt sub/c.txt
    [ -z "$(temporary_files_in "$published")" ] || fail "a failed copy left a temporary file"
    run publish
    expect_status 0
    expect_converged
    ;;

  folder-and-file)
    first_publish

    # A source folder that became a file, and back.
    rm -r "$source_tree/sub"
    echo "now a file" >"$source_tree/sub"
    run -v publish
    expect_status 0
    expect_out "Delete $published/sub/b.txt"
    expect_no_out "Copy $published/keep/k.txt"
    expect_converged
    rm "$source_tree/sub"
    mkdir "$source_tree/sub"
    echo "b again" >"$source_tree/sub/b.txt"
    run publish
    expect_status 0
    expect_converged

    # In the destination, a published folder that became a file and a
    # published file that became a folder with something in it.
    snapshot
    rm -r "$published/sub"
    echo "stray" >"$published/sub"
    rm "$published/a.txt"
    mkdir -p "$published/a.txt/deeper"
    echo "stray" >"$published/a.txt/deeper/x.txt"
    run publish
    expect_status 0
    expect_kept keep/k.txt mid.bin
    expect_converged
    ;;

  unreadable-source-folder)
    # A folder the project model's walk meets (every file below app/) and
    # one an include pattern walks.
    mkdir -p "$project/extra/deep"
    echo "e" >"$project/extra/e.txt"
    echo "d" >"$project/extra/deep/d.txt"
    sed -i 's/deploy="all-files"/deploy="all-files" include="extra"/' "$project/project.deploy"
    run_as_nobody
    first_publish
    extra="$project/.deploy/default/site/extra"
    [ -f "$extra/deep/d.txt" ] || fail "the include pattern published nothing"

    chmod 000 "$source_tree/sub"
    # Written and searchable but not readable: still a plain folder to walk.
    chmod 300 "$project/extra/deep"
    run publish
    chmod 755 "$source_tree/sub" "$project/extra/deep"
    expect_status 3
    expect_out "Error 13 when reading the directory $source_tree/sub/. Error message: "
    expect_out "Error 13 when reading the directory $project/extra/deep/. Error message: "
    expect_out " 0 deleted, 2 failed;"
    expect_kept sub/b.txt sub/c.txt
    [ -f "$extra/deep/d.txt" ] || fail "the cleanup deleted what was published from extra/deep"
    run publish
    expect_status 0
    expect_converged
    ;;

  destination-folders)
    run_as_nobody
    first_publish

    # A published folder that is read-only: what it holds is still judged
    # (an unchanged file is up to date) and cleaned (a deletion that fails
    # is reported).
    rm "$source_tree/sub/c.txt"
    chmod 555 "$published/sub"
    run -v publish
    chmod 755 "$published/sub"
    expect_status 3
    expect_out "Up to date $published/sub/b.txt from ./app/sub/b.txt"
    expect_out "Delete error 13 for $published/sub/c.txt. Description: "
    expect_no_out "when copying file ./app/sub/b.txt"
    run publish
    expect_status 0
    expect_converged
    snapshot

    # A published folder that cannot be listed: said once, nothing below it
    # copied or deleted.
    echo "b, changed" >"$source_tree/sub/b.txt"
    chmod 000 "$published/sub"
    run -v publish
    chmod 755 "$published/sub"
    expect_status 3
    expect_out "Error 13 when listing the destination directory $published/sub/. Error message: "
    expect_no_out "when copying file"
    expect_out " 0 deleted, 1 failed;"
    expect_kept sub/b.txt
    run publish
    expect_status 0
    expect_converged
    ;;

  destination-link)
    first_publish
    # Published files replaced by links that lead out of the destination, to
    # things newer than the sources: each becomes the file again, and what
    # they led to stays as it was.
    echo "outside" >"$work/outside.txt"
    mkdir "$work/outside-folder"
    rm "$published/a.txt" "$published/keep/k.txt"
    ln -s "$work/outside.txt" "$published/a.txt"
    ln -s "$work/outside-folder" "$published/keep/k.txt"
    run publish
    expect_status 0
    expect_out "Summary: 2 copied, 0 transformed,"
    [ ! -L "$published/a.txt" ] && [ ! -L "$published/keep/k.txt" ] || fail "a link is still there"
    [ "$(cat "$work/outside.txt")" = "outside" ] || fail "the copy wrote through the link"
    [ -z "$(ls -A "$work/outside-folder")" ] || fail "the copy wrote into the linked folder"
    expect_converged
    ;;

  backslash-names)
    first_publish
    # A name holding a backslash can not be written as a Windows path: in
    # the project it is not published, in the destination not deleted, and
    # both are said.
    echo "odd" >"$source_tree/sub/odd\\name.txt"
    echo "stray" >"$published/stray\\name.txt"
    run publish
    expect_status 3
    expect_out "The entry odd\\name.txt in $source_tree/sub/ is skipped. Its name holds a backslash"
    expect_out "The entry stray\\name.txt in $published/ is skipped. Its name holds a backslash"
    expect_out " 0 deleted, 2 failed;"
    [ -f "$published/stray\\name.txt" ] || fail "the stray entry was deleted"
    [ ! -e "$published/sub/odd\\name.txt" ] || fail "the odd name was published"
    rm "$source_tree/sub/odd\\name.txt" "$published/stray\\name.txt"
    run publish
    expect_status 0
    expect_converged
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok ($case_name)"
