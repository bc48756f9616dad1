# shellcheck shell=bash
# Helpers for the shell tests that compare published trees (sourced).

# The entries of a tree: names, kinds, sizes and last-write times of files
# (folders by name only: their times are the copy's own). With "files" only
# the files: a project's empty folder is no file to publish.
state_of() {
  local folder_entries=(-type d -printf 'd %P\n')
  [ "$2" = files ] && folder_entries=(-type d)
  (cd "$1" && find . \( -type f -printf 'f %s %T@ %P\n' \) -o \( "${folder_entries[@]}" \) -o -printf '? %P\n' |
    LC_ALL=C sort)
}

# A digest of every file's bytes.
digests_of() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum); }

# Temporary files of the copy below a folder ("~dc" and hex digits, or "~"
# and hex digits near the path limit); empty when there are none.
temporary_files_in() { find "$1" -name '~*' 2>/dev/null | head -5; }

# Compares the tree `actual` with `expected` (`kind` "all" or "files", as
# state_of takes it) and calls `fail` with what differs: entries, times,
# bytes, or a temporary file left in `actual`.
expect_equal_trees() {
  local expected=$1 actual=$2 kind=$3 what=$4 leftovers difference
  leftovers="$(temporary_files_in "$actual")"
  [ -z "$leftovers" ] || fail "temporary files left: $leftovers"
  difference="$(diff <(state_of "$expected" "$kind") <(state_of "$actual" "$kind"))" ||
    fail "the destination differs from $what (< $what, > destination): $(head -20 <<<"$difference")"
  difference="$(diff <(digests_of "$expected") <(digests_of "$actual"))" ||
    fail "the destination's bytes differ from $what: $(head -20 <<<"$difference")"
}
