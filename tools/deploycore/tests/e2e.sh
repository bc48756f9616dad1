#!/usr/bin/env bash
# End-to-end tests of the deploycore command on a temporary copy of the
# example project.
#
#   e2e.sh CASE COMMAND EXAMPLE_FOLDER [RUNNER]
#
# RUNNER runs COMMAND when given (Wine for the Windows build). Each case
# prints what it checks and ends with exit code 0 when all holds; the
# harness is harness.sh.
set -uo pipefail

suite=e2e
# shellcheck source=harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# The line of the merge of the example's web.config (with this system's paths).
expect_transform_line() {
  grep -qE '^Transform .*[/\\]web[/\\]web\.config using .*[/\\]web[/\\]web\.config\.release\.deploy$' "$work/out" ||
    fail "standard output lacks the Transform line of web.config"
}
expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_no_path() { [ ! -e "$1" ] || fail "unexpected $1"; }

# Every entry of the project with its size and last-write time.
listing() { (cd "$shop" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort); }
# The size of everything copied into the destination.
deployed_bytes() { find "$shop/.deploy" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

# The release publication of the example: every rule at work.
expected_release_files() {
  cat <<'LIST'
./backend/build/service/Shop.Service.deps.json
./backend/build/service/Shop.Service.dll
./backend/data/seed.db
./backend/service/appsettings.json
./backend/tools/migrate.cmd
./backend/tools/migrate.sh
./frontend/LICENSE.txt
./frontend/docs/manual.html
./frontend/web/.assets/favicon.ico.txt
./frontend/web/.assets/img/logo.svg
./frontend/web/css/site.css
./frontend/web/index.html
./frontend/web/js/app.js
./frontend/web/web.config
LIST
}

check_release_tree() {
  diff <(cd "$release" && find . -type f | LC_ALL=C sort) <(expected_release_files) ||
    fail "the published files differ from the expected ones"
  grep -q 'value="Production"' "$release/frontend/web/web.config" ||
    fail "web.config was not transformed"
  grep -q '<customErrors mode="On"' "$release/frontend/web/web.config" ||
    fail "web.config lacks the added element"
}

# The report's documented shape.
schema="$(dirname "$(dirname "$example")")/docs/report.schema.json"
ensure_jsonschema() {
  python3 -c 'import jsonschema' 2>/dev/null && return
  { apt-get update && apt-get install -y python3-jsonschema; } >/dev/null 2>&1 ||
    fail "python3-jsonschema is missing and could not be installed"
}
# Validates a report against the schema.
validate_report() {
  ensure_jsonschema
  python3 - "$schema" "$1" <<'PY' || fail "the report $1 does not validate against $schema"
import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))
PY
}
# Asserts a Python expression about the report `d` (its totals `t`).
expect_report() {
  python3 - "$1" "$2" <<'PY' || fail "the report $1 fails: $2"
import json, sys
d = json.load(open(sys.argv[1]))
t = d["totals"]
sys.exit(0 if eval(sys.argv[2]) else 1)
PY
}
# The summary's figures (run with --bytes) equal the report's totals.
expect_totals_as_summary() {
  summary="$(grep '^Summary: ' "${2:-$work/out}")"
  python3 - "$1" "$summary" <<'PY' || fail "the report's totals differ from the summary: $summary"
import json, re, sys
t = json.load(open(sys.argv[1]))["totals"]
m = re.match(r"Summary: (\d+) copied, (\d+) transformed, (\d+) up to date, (\d+) kept, (\d+) deleted, "
             r"(\d+) failed; (\d+) bytes", sys.argv[2])
keys = ("copied", "transformed", "upToDate", "kept", "deleted", "failed", "bytes")
sys.exit(0 if m and [t[k] for k in keys] == [int(g) for g in m.groups()] else 1)
PY
}

case "$case_name" in
  publish-and-second-run)
    run publish "$project" -c release --bytes
    expect_status 0
    check_release_tree
    bytes="$(deployed_bytes)"
    expect_out "----- Publish started: Project: Shop.proj, Configuration: release ------"
    expect_out "Summary: 13 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; $bytes bytes copied in "
    # The merged copy reads as a merge at the default level.
    expect_transform_line
    expect_no_out "Change attribute "
    before="$(listing)"

    run publish "$project" -c release --bytes
    expect_status 0
    expect_out "Summary: 0 copied, 0 transformed, 12 up to date, 2 kept, 0 deleted, 0 failed; 0 bytes copied in "
    [ "$(listing)" = "$before" ] || fail "the second run changed the disk"

    # A changed source is copied again, a file no longer planned is deleted,
    # the include-once settings keep the operator's edits.
    echo "/* changed */" >>"$shop/web/css/site.css"
    rm "$shop/tools/migrate.cmd"
    echo '{"Port": 8080}' >"$release/backend/service/appsettings.json"
    run publish "$project" -c release -v --bytes
    expect_status 0
    expect_out "Summary: 1 copied, 0 transformed, 10 up to date, 2 kept, 1 deleted, 0 failed; $(wc -c <"$shop/web/css/site.css") bytes copied in "
    expect_out "Delete "
    expect_no_path "$release/backend/tools/migrate.cmd"
    grep -q 8080 "$release/backend/service/appsettings.json" || fail "include-once file replaced"
    ;;

  durable)
    # The same publication, every file flushed before it is moved into place.
    run publish "$project" -c release --durable
    expect_status 0
    check_release_tree
    expect_out "Summary: 13 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; "
    run publish "$project" -c release --durable
    expect_status 0
    expect_out "Summary: 0 copied, 0 transformed, 12 up to date, 2 kept, 0 deleted, 0 failed; "
    ;;

  exit-codes)
    run publish "$project" -c staging
    expect_status 1
    expect_err "no deploy file"
    expect_no_path "$shop/.deploy"

    # A transform file that is no XML: web.config can't be written, the rest is.
    echo "<configuration>" >"$shop/web/web.config.release.deploy"
    run publish "$project" -c release
    expect_status 3
    expect_out "The configuration file "
    expect_out "Summary: 13 copied, 0 transformed, 0 up to date, 0 kept, 0 deleted, 1 failed;"
    expect_err "error: 1 file or folder could not be copied, written or deleted; the lines on standard output say which"
    expect_err "error[transform-unreadable]: transform file \"web.config.release.deploy\" can not be read"
    run publish "$project" -c release --report "$work/partly.json"
    expect_err "could not be copied, written or deleted; the lines on standard output and the report $work/partly.json say which"
    run publish "$project" -c release --report -
    expect_err "could not be copied, written or deleted; the lines above say which"

    # A build result the model lists, not last, that is missing: said, counted
    # as failed, and its published copy stays; the rest is published.
    mv "$shop/build/service/Shop.Service.dll" "$work/Shop.Service.dll"
    run publish "$project" -c release --report "$work/missing.json"
    expect_status 3
    expect_out "The build result "
    expect_out "Shop.Service.dll of the target service of the platform backend is missing or is a folder. Its published copy is kept."
    expect_out "Summary: 0 copied, 0 transformed, 10 up to date, 2 kept, 0 deleted, 2 failed;"
    expect_file "$release/backend/build/service/Shop.Service.dll"
    expect_report "$work/missing.json" \
      '[f["path"].endswith("Shop.Service.dll") for f in d["files"] if f["reason"] == "build-result-missing" and f["action"] == "failed"] == [True]'
    run check "$project" -c release
    expect_status 1
    grep -qE 'error\[missing-build-result\]: the build result "\.[/\\]build[/\\]service[/\\]Shop\.Service\.dll" of target "service" is missing or is a folder' "$work/out" "$work/err" ||
      fail "check does not name the missing build result"
    mv "$work/Shop.Service.dll" "$shop/build/service/Shop.Service.dll"

    # A transform whose top element is named otherwise would merge nothing:
    # refused the same way, and check calls it an error.
    printf '<Configuration>\n  <appSettings />\n</Configuration>\n' >"$shop/web/web.config.release.deploy"
    run publish "$project" -c release
    expect_status 3
    expect_out "The top element of its transform file"
    expect_out "is <Configuration>, not <configuration> as in the configuration file."
    expect_out "Summary: 0 copied, 0 transformed, 11 up to date, 2 kept, 0 deleted, 1 failed;"
    expect_no_path "$release/frontend/web/web.config"
    expect_err "web.config.release.deploy:1:2: error[top-element-differs]: the top element <Configuration> differs from <configuration> of web.config"
    run check "$project" -c release
    expect_status 1
    expect_out "error[top-element-differs]"

    # An error of the check stops the run before it begins, --strict or not.
    sed -i 's/deploy="all"/deploy="Everything"/' "$shop/shop.release.deploy"
    run publish "$project" -c release
    expect_status 1
    expect_err 'error[rejected-target]: publishing stops: The attribute "deploy" can not have the value Everything.'
    expect_err "the deploy file check found 2 errors; nothing was published"
    [ ! -s "$work/out" ] || fail "a run stopped by the check's errors wrote to standard output"

    echo "<Deploy><Platform" >"$shop/shop.release.deploy"
    run publish "$project" -c release
    expect_status 1
    expect_out "----- Error reading deploy file: "

    run publish "$project" --no-such-option
    expect_status 2

    # The bound of -j that the help and the docs give.
    run publish "$project" -c release -j 257
    expect_status 2
    expect_err "not in range 1 to 256"
    run publish "$project" -j 256 --help
    expect_out "1 to 256"

    # Without the model the service target has no build result: the run stops,
    # the library says why and the command names the empty list.
    cp "$example/shop.release.deploy" "$shop/shop.release.deploy"
    rm "$shop/Shop.model.json"
    run publish "$project" -c release
    expect_status 1
    expect_out "The target service of the platform backend can not be deployed. Its deploy rule \"build-result\" finds no file in "
    expect_err "the project model has no files for the build result of target service"
    ;;

  dry-run)
    # A dry run and then the real run: the same lines, nothing changed by the first.
    dry_and_real() {
      before="$(listing)"
      run publish "$project" -c release --dry-run -v
      expect_status 0
      [ "$(listing)" = "$before" ] || fail "the dry run changed the disk"
      expect_out "(dry run: nothing was changed on disk)"
      grep -v '^Summary: ' "$work/out" >"$work/dry-lines"
      dry_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      run publish "$project" -c release -v
      expect_status 0
      grep -v '^Summary: ' "$work/out" >"$work/real-lines"
      real_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      diff "$work/dry-lines" "$work/real-lines" || fail "the dry run's lines differ from the real run's"
      [ "$dry_summary" = "$real_summary" ] ||
        fail "dry run and real run differ: '$dry_summary' and '$real_summary'"
    }

    expect_no_path "$shop/.deploy"
    run publish "$project" -c release --dry-run
    expect_transform_line
    grep -qE '^Copy .*frontend[/\\]web[/\\]web\.config from ' "$work/out" || fail "the dry run does not copy web.config"
    dry_and_real
    expect_out "Create directory "
    [ "$(grep -c '^Copy ' "$work/out")" -eq 14 ] || fail "the run does not show 14 copies"

    # After changes: a changed file, a deleted one, a target gone with its folders.
    echo "<!-- changed -->" >>"$shop/web/index.html"
    rm "$shop/web/js/app.js"
    sed -i '/name="tools"/,/include-once="data/d' "$shop/shop.release.deploy"
    dry_and_real
    expect_out "Summary: 1 copied, 0 transformed, 8 up to date, 1 kept, 7 deleted, 0 failed;"
    expect_no_path "$release/backend/tools"
    ;;

  slash-patterns)
    # Patterns written with / publish what the same patterns written with \
    # publish, and a dry run plans what the real run then does.
    published() { (cd "$release" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k2); }
    dry_then_real() {
      rm -rf "$shop/.deploy"
      run publish "$project" -c release --dry-run -v
      dry_status=$status
      grep -v '^Summary: ' "$work/out" >"$work/dry-lines"
      dry_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      expect_no_path "$shop/.deploy"
      run publish "$project" -c release -v
      [ "$dry_status" -eq "$status" ] || fail "exit code $dry_status in the dry run, $status in the real run"
      grep -v '^Summary: ' "$work/out" >"$work/real-lines"
      real_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      diff "$work/dry-lines" "$work/real-lines" || fail "the dry run's lines differ from the real run's"
      [ -n "$real_summary" ] && [ "$dry_summary" = "$real_summary" ] ||
        fail "dry run and real run differ: '$dry_summary' and '$real_summary'"
    }

    dry_then_real
    expect_status 0
    check_release_tree
    published >"$work/with-backslashes"
    sed -i '/clude[-a-z]*="/ s#\\#/#g' "$shop/shop.release.deploy"
    [ "$(grep -c 'clude[-a-z]*="[^"\\]*/' "$shop/shop.release.deploy")" -eq 5 ] || fail "the patterns were not rewritten"
    dry_then_real
    expect_status 0
    expect_out "Summary: 13 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed;"
    published | diff "$work/with-backslashes" - || fail "/ patterns publish other files than \\ patterns"

    # The same files by patterns that reach any depth.
    sed -i -e 's#include="docs/manual.html#include="**/manual.html#' \
      -e 's#exclude="web/notes.md"#exclude="**/notes.md"#' \
      -e 's#exclude="build/service/\*.pdb"#exclude="build/**/*.pdb"#' \
      -e 's#include-once="service/#include-once="service/**/#' "$shop/shop.release.deploy"
    [ "$(grep -c '\*\*/' "$shop/shop.release.deploy")" -eq 4 ] || fail "the ** patterns were not written"
    dry_then_real
    expect_status 0
    published | diff "$work/with-backslashes" - || fail "** patterns publish other files"

    # The same files by wildcards in folder steps, one level each.
    sed -i -e 's#include="\*\*/manual.html#include="*/manual.html#' \
      -e 's#exclude="\*\*/notes.md"#exclude="w?b/notes.md"#' \
      -e 's#exclude="build/\*\*/\*.pdb"#exclude="b*\\s*/*.pdb"#' \
      -e 's#include-once="service/\*\*/#include-once="se*/#' "$shop/shop.release.deploy"
    [ "$(grep -c '\*\*' "$shop/shop.release.deploy")" -eq 0 ] || fail "the folder wildcards were not written"
    dry_then_real
    expect_status 0
    published | diff "$work/with-backslashes" - || fail "folder wildcards publish other files"

    # Failures a dry run foresees: a transform file that is no XML, and
    # patterns whose place lies outside the destination folder.
    echo "outside" >"$work/outside.txt"
    echo "<configuration>" >"$shop/web/web.config.release.deploy"
    sed -i -E 's#(include="[^"]*)"#\1; docs/../../outside.txt; web\\css/..\\../../outside.txt"#' \
      "$shop/shop.release.deploy"
    grep -qF 'docs/../../outside.txt; web\css/..\../../outside.txt"' "$shop/shop.release.deploy" ||
      fail "the patterns outside the destination were not written"
    dry_then_real
    expect_status 3
    expect_out "Summary: 13 copied, 0 transformed, 0 up to date, 0 kept, 0 deleted, 2 failed;"
    expect_out "lies outside the destination folder"
    [ "$(cat "$work/outside.txt")" = "outside" ] || fail "a file outside the destination changed"
    expect_no_path "$shop/.deploy/release/outside.txt"
    expect_no_path "$shop/.deploy/outside.txt"
    ;;

  usage-errors)
    for arguments in "" "publish" "publish a.proj b.proj" "prepare $project --dry-run" \
      "publish $project -q -v" "transform only-one.config" "unpublish $project" "check"; do
      # shellcheck disable=SC2086
      run $arguments
      expect_status 2
      expect_err "deploycore: error: "
      [ ! -s "$work/out" ] || fail "a usage error wrote to standard output: $arguments"
    done
    run --help
    expect_status 0
    expect_out "Exit codes:"
    run publish --help
    expect_status 0
    expect_out "named after the target"
    run --version
    expect_status 0
    expect_out "deploycore "
    ;;

  user-mistakes)
    # The project's folder, or one in it, named relatively, as users do from
    # a shell standing in it: the same usage error as its absolute path.
    for given in . ./ ../shop web web/ ./web/; do
      (cd "$shop" && run publish "$given" -c release && exit "$status")
      status=$?
      expect_status 2
      expect_err "$given is a folder: name the project file in it"
      case $given in
        *web*) expect_err "(deploy files there: web.config.release.deploy)" ;;
        *) expect_err "(deploy files there: shop.deploy, shop.release.deploy)" ;;
      esac
    done
    expect_no_path "$shop/.deploy"
    (cd "$shop" && run publish Shop.proj -c release && exit "$status")
    status=$?
    expect_status 0
    check_release_tree

    # A folder where the deploy file belongs: said so, not "the lines say why"
    # with no line.
    mkdir "$shop/other.deploy"
    run publish "$shop/Other.proj"
    expect_status 1
    expect_err "other.deploy is a folder, not a file"
    expect_no_out "Publish started"
    run check "$shop/Other.proj"
    expect_status 2
    expect_err "other.deploy is a folder, not a file"

    # A report that can not be written stops the run before it changes
    # anything, with the same words on every system; a device takes it.
    echo changed >>"$shop/web/index.html"
    before="$(listing)"
    for place in "$work" "$shop/web/" "$work/no-such-folder/r.json"; do
      for subcommand in publish check; do
        run "$subcommand" "$project" -c release --report "$place"
        expect_status 1
        case $place in
          *no-such-folder*) expect_err "can not be written: the folder to hold it does not exist; nothing was done" ;;
          *) expect_err "can not be written: it is a folder; nothing was done" ;;
        esac
        expect_no_out "Publish started"
      done
    done
    [ "$(listing)" = "$before" ] || fail "a run whose report can not be written changed the disk"

    # A target whose folder is not there (a typo in its name): the command
    # says which folder is missing.
    printf '<Deploy><Platform name="p"><Target name="wbe" deploy="all-files"/></Platform></Deploy>' >"$shop/typo.deploy"
    run publish "$shop/Typo.proj"
    expect_status 1
    expect_err "no files for the source files of target wbe (its base folder "
    grep -qE 'base folder .*wbe[/\\] does not exist\)$' "$work/err" || fail "the missing folder is not named"

    # A target folder that is a link to the folder that holds the files: its
    # files are published, by the default model and by a pattern alike.
    mkdir "$work/elsewhere"
    cp -R "$shop/web/." "$work/elsewhere/"
    ln -s "$work/elsewhere" "$shop/linked"
    printf '<Deploy><Platform name="p"><Target name="linked" deploy="all-files" exclude="linked/*.config"/></Platform></Deploy>' >"$shop/linked.deploy"
    run publish "$shop/Linked.proj"
    expect_status 0
    diff -r -x '*.config' "$work/elsewhere" "$shop/.deploy/default/p/linked" >/dev/null ||
      fail "the files of a target folder that is a link were not all published"
    expect_no_path "$shop/.deploy/default/p/linked/web.config"
    run publish "$shop/Linked.proj"
    expect_status 0
    expect_out " 0 copied, "
    run transform "$shop/web/web.config" "$shop/web/web.config.release.deploy" -o "$shop/web"
    expect_status 1
    expect_err "can not be written: it is a folder"
    if [ -n "$runner" ]; then device=NUL; else device=/dev/null; fi
    run publish "$project" -c release --report "$device"
    expect_status 0
    expect_out "Summary: 1 copied"
    ;;

  bad-model)
    printf '{\n  "targets": {\n    "web": [\n  }\n}\n' >"$shop/Shop.model.json"
    run publish "$project" -c release
    expect_status 2
    expect_err "Shop.model.json: parse error at line 4, column 3"
    expect_no_path "$shop/.deploy"

    echo '{"targets": {"web": {"sourceFiles": ["index.html", 42]}}}' >"$shop/Shop.model.json"
    run publish "$project" -c release
    expect_status 2
    expect_err "Shop.model.json: /targets/web/sourceFiles/1: expected a string, found number"

    # Every problem, each with its place.
    echo '{"targets": {"web": {"sourceFiles": [1, "a"], "basefolder": "web"}}, "x": 1}' >"$shop/Shop.model.json"
    run publish "$project" -c release
    expect_status 2
    expect_err "Shop.model.json: /x: unknown key (known: targets)"
    expect_err "Shop.model.json: /targets/web/basefolder: unknown key"
    expect_err "Shop.model.json: /targets/web/sourceFiles/0: expected a string, found number (line 1, column 38)"
    [ "$(grep -c '^deploycore: error: bad model file: ' "$work/err")" -eq 3 ] || fail "not every problem has a line"

    run targets "$project" --model "$shop/none.model.json"
    expect_status 2
    expect_err "none.model.json: can not be read"

    # The model file in other letters is found as the deploy file is; two such are refused.
    cp "$example/Shop.model.json" "$shop/SHOP.Model.json"
    rm "$shop/Shop.model.json"
    run publish "$project" -c release
    expect_status 0
    check_release_tree
    if [ -z "$runner" ]; then  # Windows folds letter case: one file
      cp "$shop/SHOP.Model.json" "$shop/shop.model.JSON"
      run check "$project" -c release
      expect_status 2
      expect_err "several files differ from Shop.model.json only in letter case (SHOP.Model.json, shop.model.JSON)"
      rm "$shop/shop.model.JSON"
    fi
    rm "$shop/SHOP.Model.json"

    # Without a model file every target takes its own folder and all files below it.
    rm "$shop/Shop.model.json"
    cat >"$shop/shop.plain.deploy" <<'XML'
<Deploy><Platform name="site"><Target name="web" deploy="all-files"/></Platform></Deploy>
XML
    run publish "$project" -c plain
    expect_status 0
    diff <(cd "$shop/.deploy/plain/site" && find . -type f | LC_ALL=C sort) - <<'LIST' ||
./web/.assets/favicon.ico.txt
./web/.assets/img/logo.svg
./web/css/site.css
./web/index.html
./web/js/app.js
./web/notes.md
./web/web.config
./web/web.config.release.deploy
LIST
      fail "without a model the web target did not publish every file below web/"
    ;;

  prepare-finalize)
    run prepare "$project" -c release
    expect_status 0
    expect_out "prepare web: echo preparing the web target"
    expect_out "preparing the web target"
    expect_out "preparing the service target"
    run finalize "$project" -c release --report "$work/finalize.json"
    expect_status 0
    expect_out "the web target is published"
    validate_report "$work/finalize.json"
    expect_report "$work/finalize.json" 'd["subcommand"] == "finalize" and d["exitCode"] == 0 and t is None'

    cat >"$shop/Shop.model.json" <<'JSON'
{"targets": {"web": {"prepare": "echo \"$DEPLOYCORE_STEP $DEPLOYCORE_TARGET $DEPLOYCORE_CONFIGURATION\" > step.txt"},
             "service": {"prepare": "exit 4"},
             "tools": {"prepare": "echo never"}}}
JSON
    run prepare "$project" -c Release --report "$work/prepare.json"
    expect_status 1
    expect_err "the prepare command of target service failed with exit code 4"
    validate_report "$work/prepare.json"
    expect_report "$work/prepare.json" 'd["exitCode"] == 1 and d["configuration"] == "release"'
    expect_no_out "never"
    [ "$(cat "$shop/step.txt")" = "prepare web release" ] || fail "the command's environment"

    run finalize "$project"
    expect_status 0
    expect_out "No target has a finalize command."

    run prepare "$project" -c staging
    expect_status 1
    expect_err "no deploy file"
    ;;

  targets)
    run targets "$project" -c release
    expect_status 0
    expect_out "Deploy file: "
    expect_out "shop.release.deploy"
    expect_out "PLATFORM  TARGET   DEPLOY        INCLUDE"
    expect_out "backend   tools    all           -                             -                    data\\seed.db              ignored    tools"
    expect_no_path "$shop/.deploy"

    sed -i 's/ignore-assets="yes"/ignore-assets="Maybe"/' "$shop/shop.release.deploy"
    run targets "$project" -c release
    expect_status 1
    expect_out 'rejected: ignore-assets "maybe" (expected "yes" or "no")'
    ;;

  transform)
    run transform "$shop/web/web.config" "$shop/web/web.config.release.deploy"
    expect_status 0
    expect_out '<add key="Environment" value="Production" />'
    expect_out '<customErrors mode="On" defaultRedirect="error.html" />'
    expect_err "Change attribute /configuration/appSettings/add/value from Development to Production"
    expect_err "Add node /configuration/system.web/customErrors"
    cp "$work/out" "$work/merged-on-stdout"

    run transform "$shop/web/web.config" "$shop/web/web.config.release.deploy" -o "$work/merged.config"
    expect_status 0
    cmp -s "$work/merged.config" "$work/merged-on-stdout" || fail "-o wrote another document"
    expect_out "Preserve attribute /configuration/appSettings/add/key value is Environment"
    [ ! -s "$work/err" ] || fail "messages went to standard error with -o"

    run -q transform "$shop/web/web.config" "$shop/web/web.config.release.deploy" -o "$work/q.config"
    expect_status 0
    [ ! -s "$work/out" ] || fail "-q showed the merge's lines"

    # The configuration file itself as OUT, named relative to the current folder.
    cp "$shop/web/web.config" "$work/in-place.config"
    cd "$work"
    run -q transform in-place.config "$shop/web/web.config.release.deploy" -o in-place.config
    cd - >/dev/null
    expect_status 0
    cmp -s "$work/in-place.config" "$work/merged-on-stdout" || fail "-o onto the input wrote another document"

    run -q transform "$shop/web/web.config" "$shop/web/web.config.release.deploy" -o "$work/no-such-folder/out.config"
    expect_status 1
    expect_err "no-such-folder"
    expect_err "can not be written: "
    expect_no_path "$work/no-such-folder"

    echo "<configuration>" >"$work/broken.deploy"
    run transform "$shop/web/web.config" "$work/broken.deploy"
    expect_status 1
    expect_err "broken.deploy is not well-formed XML"

    # "-" is standard output, as for --report.
    cd "$work"
    run transform "$shop/web/web.config" "$shop/web/web.config.release.deploy" -o -
    cd - >/dev/null
    expect_status 0
    cmp -s "$work/out" "$work/merged-on-stdout" || fail "-o - did not write the document to standard output"
    expect_no_path "$work/-"
    expect_err "Change attribute /configuration/appSettings/add/value"

    # Its help gives its own exit codes only.
    run transform --help
    expect_status 0
    expect_out "Exit codes: 0 the merged document was written"
    expect_no_out "interrupted"
    expect_no_out "check found"
    printf '<configuraton><appSettings /></configuraton>\n' >"$work/misspelt.deploy"
    run transform "$shop/web/web.config" "$work/misspelt.deploy"
    expect_status 1
    expect_err "the top element <configuraton> of "
    expect_err "differs from <configuration> of "
    [ ! -s "$work/out" ] || fail "a transform that merges nothing wrote a document"
    ;;

  report)
    run publish "$project" -c release --bytes --report "$work/report.json"
    expect_status 0
    validate_report "$work/report.json"
    expect_totals_as_summary "$work/report.json"
    expect_report "$work/report.json" 'd["format"] == 1 and d["exitCode"] == 0 and t["copied"] == 13 and t["countedFrom"] == "observer"'
    expect_report "$work/report.json" 'sum(f["action"] == "copied" for f in d["files"]) == t["copied"] and sum(f["bytes"] for f in d["files"]) == t["bytes"]'
    expect_report "$work/report.json" '[p["name"] for p in d["platforms"]] == ["frontend", "backend"] and d["configuration"] == "release"'
    expect_report "$work/report.json" 'any(f["action"] == "merged" and f["messages"] == [21, 1] for f in d["files"])'
    expect_report "$work/report.json" 'any(f["action"] == "excluded" and f["path"].endswith("notes.md") for f in d["files"])'

    # To standard output: the document alone there, the lines on standard error.
    run publish "$project" -c release --report -
    expect_status 0
    python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/out" || fail "standard output holds more than the document"
    validate_report "$work/out"
    expect_err "Summary: 0 copied, 0 transformed, 12 up to date, 2 kept, "
    expect_report "$work/out" 't["upToDate"] == 12 and t["copied"] == 0 and t["kept"] == 2'
    expect_report "$work/out" 't["kept"] == sum(f["action"] == "kept-include-once" for f in d["files"])'

    # A run that fails partly, and one that fails as a whole, still report.
    echo "<configuration>" >"$shop/web/web.config.release.deploy"
    touch "$shop/web/web.config"
    run publish "$project" -c release --bytes --report "$work/partly.json"
    expect_status 3
    validate_report "$work/partly.json"
    expect_totals_as_summary "$work/partly.json"
    expect_report "$work/partly.json" 'd["exitCode"] == 3 and any(f["action"] == "failed" and f["reason"] == "config-unreadable" for f in d["files"])'
    sed -i 's/deploy="all"/deploy="Everything"/' "$shop/shop.release.deploy"
    run publish "$project" -c release --report "$work/failed.json"
    expect_status 1
    validate_report "$work/failed.json"
    expect_report "$work/failed.json" 'd["exitCode"] == 1 and d["files"] == []'
    run check "$project" -c release --report "$work/check.json"
    expect_status 1
    validate_report "$work/check.json"
    expect_report "$work/check.json" 'd["subcommand"] == "check" and len(d["warnings"]) > 0 and t is None'
    run publish "$project" -c release --report "$work/no-such-folder/r.json"
    expect_status 1
    expect_err "the report "
    ;;

  wildcard-names)
    # Names that hold * or ? (legal on Linux) are names everywhere but in a
    # pattern: a dry run plans what the real run does, in a project whose own
    # path holds them too, below a target folder, an assets folder and a
    # subfolder named so; the exclude pattern t?/q?.txt matches by wildcards.
    odd="$work/odd*dir/pro?"
    mkdir -p "$odd/t?/.assets" "$odd/t?/f*"
    touch "$odd/P.proj"
    for name in 'q?.txt' 'qa.txt' 's*r.txt' 'f*/in.txt' '.assets/logo?.svg' 'keep.txt'; do
      echo "$name" >"$odd/t?/$name"
    done
    cat >"$odd/p.deploy" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Deploy><Platform name="site"><Target name="t?" deploy="all-files" exclude="t?/q?.txt"/></Platform></Deploy>
XML
    odd_published() { (cd "$odd/.deploy/default/site" && find . -type f | LC_ALL=C sort); }
    odd_dry_then_real() {
      run publish "$odd/P.proj" --dry-run -v
      dry_status=$status
      grep -v '^Summary: ' "$work/out" >"$work/dry-lines"
      dry_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      run publish "$odd/P.proj" -v
      [ "$dry_status" -eq "$status" ] || fail "exit code $dry_status in the dry run, $status in the real run"
      grep -v '^Summary: ' "$work/out" >"$work/real-lines"
      real_summary="$(grep '^Summary: ' "$work/out" | sed 's/ in .*//')"
      diff "$work/dry-lines" "$work/real-lines" || fail "the dry run's lines differ from the real run's"
      [ "$dry_summary" = "$real_summary" ] ||
        fail "dry run and real run differ: '$dry_summary' and '$real_summary'"
    }

    odd_dry_then_real
    expect_status 0
    expect_out "Summary: 4 copied, 0 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed;"
    [ "$(odd_published)" = "$(printf '%s\n' './t?/.assets/logo?.svg' './t?/f*/in.txt' './t?/keep.txt' './t?/s*r.txt')" ] ||
      fail "other files were published: $(odd_published)"
    rm "$odd/t?/s*r.txt"
    odd_dry_then_real
    expect_status 0
    expect_out "Summary: 0 copied, 0 transformed, 3 up to date, 0 kept, 1 deleted, 0 failed;"
    expect_no_path "$odd/.deploy/default/site/t?/s*r.txt"
    ;;

  percent-name)
    # A name that is a placeholder of the message texts garbles its line;
    # the figures come from the core, not from the lines.
    printf 'twelve bytes' >"$shop/tools/%2.txt"
    printf 'one' >"$shop/tools/%1 from x.txt"
    run publish "$project" -c release --bytes --report "$work/report.json"
    expect_status 0
    expect_file "$release/backend/tools/%2.txt"
    expect_out "Summary: 15 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; $(deployed_bytes) bytes copied in "
    validate_report "$work/report.json"
    expect_report "$work/report.json" 'any(f["path"].endswith("%2.txt") and f["bytes"] == 12 for f in d["files"])'
    ;;

  linked-file)
    # A source that is a link to a file is published with what it leads to,
    # and counted with what the copy wrote: its listing gives it no size.
    head -c 3311 /dev/zero | tr '\0' 'l' >"$shop/tools/target.txt"
    ln -s target.txt "$shop/tools/link.txt"
    run publish "$project" -c release --bytes --report "$work/report.json"
    expect_status 0
    cmp -s "$shop/tools/target.txt" "$release/backend/tools/link.txt" ||
      fail "the link's published copy is not what it leads to"
    expect_out "Summary: 15 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; $(deployed_bytes) bytes copied in "
    expect_report "$work/report.json" 'any(f["path"].endswith("/link.txt") and f["bytes"] == 3311 for f in d["files"])'
    ;;

  odd-names)
    # Names the disk allows and a line cannot hold: the report holds them
    # exactly, with paths true to the disk; the command's own lines escape them.
    printf 'x' >"$shop/tools/back\\slash.txt"
    printf 'y' >"$shop/tools/new"$'\n'"line.txt"
    printf 'z' >"$shop/tools/bad"$'\xff'".txt"
    run publish "$project" -c release --report "$work/report.json"
    expect_status 3
    validate_report "$work/report.json"
    python3 - "$work/report.json" "$shop" <<'PY' || fail "the report does not hold the names as on the disk"
import json, os, sys
d = json.load(open(sys.argv[1]))
shop = sys.argv[2]
files = {os.fsencode(f["path"]): f for f in d["files"]}
def disk(name):
    return os.fsencode(shop) + b"/tools/" + name
def published(name):
    return os.fsencode(shop) + b"/.deploy/release/backend/tools/" + name
skipped = files[disk(b"back\\slash.txt")]
assert skipped["reason"] == "unnamable-entry" and os.fsencode(skipped["source"]) == disk(b"back\\slash.txt"), skipped
for name in (b"new\nline.txt", b"bad\xff.txt"):
    f = files[published(name)]
    assert f["action"] == "copied" and os.fsencode(f["source"]) == disk(name), f
    assert os.path.exists(os.fsencode(f["path"])) and os.path.exists(os.fsencode(f["source"]))
planned = [p for t in d["platforms"] for target in t["targets"] for p in target["planned"]]
assert all("\\" not in p["relativeName"] for p in planned if os.sep == "/"), planned
assert any(os.fsencode(p["relativeName"]) == b"./tools/bad\xff.txt" for p in planned), planned
PY
    grep -q $'\\udcff' "$work/report.json" || fail "the byte that is no UTF-8 is not written as documented"

    # The command's own lines: one line each, text a grep reads as text.
    odd="$work/new"$'\n'"line"$'\xff'
    mkdir -p "$odd"
    run publish "$odd/Shop.proj"
    expect_status 1
    expect_err 'no deploy file "'"$work"'/new\nline\377/shop.deploy" for the project file Shop.proj'
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "the name split the error line"
    python3 -c 'import sys; open(sys.argv[1], "rb").read().decode("utf-8")' "$work/err" ||
      fail "the error line holds bytes that are no UTF-8"
    ;;

  progress)
    # Through a pseudo-terminal, as a user sees it: the progress line is drawn
    # once the copies begin and again below each line that scrolls, and leaves
    # no trace: the screen holds the very lines a run into a file writes.
    run publish "$project" -c release -v
    cp "$work/out" "$work/file-lines"
    rm -rf "$shop/.deploy"
    in_terminal() {
      python3 - "$work/terminal.raw" "$command" "$@" <<'PY'
import os, pty, sys
raw, argv = sys.argv[1], sys.argv[2:]
env = dict(os.environ, TERM="xterm")
env.pop("CI", None)
pid, fd = pty.fork()
if pid == 0:
    os.execvpe(argv[0], argv, env)
out = b""
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
open(raw, "wb").write(out)
sys.exit(os.waitstatus_to_exitcode(status))
PY
    }
    # The terminal's screen: each carriage return starts its line again.
    screen() {
      python3 - "$work/terminal.raw" <<'PY'
import sys
for line in open(sys.argv[1], "rb").read().decode().replace("\r\n", "\n").split("\n"):
    cells = []
    for part in line.split("\r"):
        cells[:len(part)] = part
    print("".join(cells).rstrip())
PY
    }
    in_terminal publish "$project" -c release -v
    status=$?
    expect_status 0
    # How many files are done when a line is drawn depends on the workers.
    grep -qE $'\rCopying: [0-9]+/14 files, ' "$work/terminal.raw" || fail "no progress line on the terminal"
    python3 - "$work/terminal.raw" <<'PY' || fail "the progress line is not drawn again below the lines"
import re, sys
raw = open(sys.argv[1], "rb").read().decode()
# A Copy line that ends, then the progress line drawn below it.
sys.exit(0 if re.search(r"\rCopy [^\r\n]*\r\n\rCopying: \d+/14 files", raw) else 1)
PY
    grep -q 'TiB/s\|PiB/s' "$work/terminal.raw" && fail "a rate of a first moment"
    screen | grep -v '^$' | sed 's/ in [0-9.]* s (.*//' >"$work/screen"
    grep -v '^$' "$work/file-lines" | sed 's/ in [0-9.]* s (.*//' | diff - "$work/screen" ||
      fail "the terminal's screen differs from the lines"

    # Not on a terminal: off, unless --progress asks for plain lines on standard error.
    rm -rf "$shop/.deploy"
    run publish "$project" -c release
    if grep -q $'\r' "$work/out.raw" "$work/err.raw"; then fail "a progress line off a terminal"; fi
    expect_no_out "Copying: "
    rm -rf "$shop/.deploy"
    run publish "$project" -c release --progress
    expect_status 0
    grep -qE '^Copying: [0-9]+/14 files, ' "$work/err" || fail "no plain progress line on standard error"
    expect_no_out "Copying: "
    if grep -q $'\r' "$work/err.raw"; then fail "the plain progress lines hold a carriage return"; fi
    # On a terminal in CI only when asked for.
    rm -rf "$shop/.deploy"
    CI=true in_terminal publish "$project" -c release
    grep -q 'Copying: ' "$work/terminal.raw" || fail "in_terminal drops CI, the line should show"
    ;;

  long-paths)
    # The files below a target's folder, past MAX_PATH and past 1,000
    # characters, as the command lists them without a model: every one is
    # published, a rerun copies nothing, a stale one that deep is deleted.
    deep_project="$work/deep"
    mkdir -p "$deep_project/app"
    touch "$deep_project/Deep.proj"
    printf '<Deploy><Platform name="site"><Target name="app" deploy="all-files"/></Platform></Deploy>' \
      >"$deep_project/deep.deploy"
    step=$(printf 'd%.0s' $(seq 1 190))
    folder="app"
    for level in 1 2 3 4 5 6; do
      folder="$folder/$step$level"
      mkdir -p "$deep_project/$folder"
      printf '%s' "$level" >"$deep_project/$folder/f$level.txt"
    done
    run publish "$deep_project/Deep.proj"
    expect_status 0
    expect_out "Summary: 6 copied, 0 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed"
    published="$deep_project/.deploy/default/site/app"
    for level in 1 2 3 4 5 6; do
      published="$published/$step$level"
      [ "$(cat "$published/f$level.txt")" = "$level" ] || fail "f$level.txt not published"
    done
    run publish "$deep_project/Deep.proj"
    expect_status 0
    expect_out "Summary: 0 copied, 0 transformed, 6 up to date, 0 kept, 0 deleted, 0 failed"
    printf 'old' >"$deep_project/.deploy/default/site/$folder/stale.txt"
    run publish "$deep_project/Deep.proj"
    expect_status 0
    expect_out "Summary: 0 copied, 0 transformed, 6 up to date, 0 kept, 1 deleted, 0 failed"
    expect_no_path "$deep_project/.deploy/default/site/$folder/stale.txt"
    ;;

  script-names)
    # Names in Japanese, Greek and with an emoji are published under their own
    # names and printed as they are (UTF-8); a stale one is deleted.
    sep=/
    [ -n "$runner" ] && sep='\'
    for name in 日本語 Ελληνικά "smile 😀"; do printf '%s' "$name" >"$shop/tools/$name.txt"; done
    run publish "$project" -c release -v
    expect_status 0
    for name in 日本語 Ελληνικά "smile 😀"; do
      expect_file "$release/backend/tools/$name.txt"
      expect_out "backend${sep}tools${sep}$name.txt from .${sep}tools${sep}$name.txt"
    done
    printf 'old' >"$release/backend/tools/古い.txt"
    run publish "$project" -c release -v
    expect_status 0
    expect_no_out "Copy "
    expect_out "Delete "
    expect_out "Delete "
    expect_out "backend${sep}tools${sep}古い.txt"
    expect_no_path "$release/backend/tools/古い.txt"

    # A file the model lists under such a name is found by check too.
    printf 'x' >"$shop/web/日本語.html"
    python3 - "$shop/Shop.model.json" <<'PY'
import json, sys
model = json.load(open(sys.argv[1], encoding="utf-8"))
model["targets"]["web"]["sourceFiles"].insert(0, "日本語.html")
json.dump(model, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY
    run check "$project" -c release
    expect_status 0
    expect_no_out "missing-listed-file"

    # A project in a folder named in another script ("C:\Users\Jörg\..."),
    # named on the command line and as the current folder.
    mkdir "$work/Jörg"
    cp -R "$shop" "$work/Jörg/shop"
    rm -rf "$work/Jörg/shop/.deploy"
    run publish "$work/Jörg/shop/Shop.proj" -c release
    expect_status 0
    expect_file "$work/Jörg/shop/.deploy/release/backend/tools/日本語.txt"
    run check "$work/Jörg/shop/Shop.proj" -c release
    expect_status 0
    cd "$work/Jörg/shop"
    run publish Shop.proj -c release
    cd - >/dev/null
    expect_status 0
    expect_no_out "Copy "
    ;;

  library)
    library_file="$(dirname "$command")/vantrel-software.qlm.deployment-core.so"
    [ -n "$runner" ] && library_file="$(dirname "$command")/vantrel-software.qlm.deployment-core.dll"
    run publish "$project" -c release --bytes --library "$library_file" --report "$work/report.json"
    expect_status 0
    check_release_tree
    expect_out "Copy "
    expect_no_out "Up to date "
    expect_out "Summary: 13 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; $(deployed_bytes) bytes copied in "
    validate_report "$work/report.json"
    expect_report "$work/report.json" 't["countedFrom"] == "lines" and d["core"].endswith("deployment-core." + ("dll" if d["core"].endswith("dll") else "so"))'
    run publish "$project" -c release --library "$library_file" -v
    expect_status 0
    expect_out "Up to date "
    expect_out "Summary: 0 copied, 0 transformed, 12 up to date, 2 kept, 0 deleted, 0 failed;"
    expect_no_out "Rule default found "  # the debug lines it reads are not shown without -d
    run publish "$project" -c release --library "$work/none.dll"
    expect_status 1
    expect_err "can not be loaded"
    run publish "$project" -c release --library "$library_file" --dry-run
    expect_status 2
    ;;

  interrupt)
    # Large files, so that the interrupt finds a copy in progress.
    for i in 1 2 3 4; do truncate -s 300M "$shop/tools/big$i.bin"; done
    # Starts a publish with the arguments and sends it the signal once a copy
    # is in progress (a temporary file exists); `status` is its exit code.
    interrupt_while_copying() {
      local signal=$1
      shift
      "$command" publish "$project" -c release "$@" >"$work/out" 2>"$work/err" &
      pid=$!
      for _ in $(seq 1 2000); do
        compgen -G "$release/backend/tools/~dc*.tmp" >/dev/null && break
        sleep 0.005
      done
      kill "-$signal" "$pid"
      wait "$pid"
      status=$?
    }
    interrupt_while_copying INT --bytes --report "$work/interrupted.json"
    expect_status 130
    expect_out "; interrupted"
    expect_err "interrupted"
    [ -z "$(find "$shop/.deploy" -name '~*')" ] || fail "a temporary file was left: $(find "$shop/.deploy" -name '~*')"
    validate_report "$work/interrupted.json"
    expect_totals_as_summary "$work/interrupted.json"
    expect_report "$work/interrupted.json" 'd["interrupted"] and d["exitCode"] == 130 and any(f["reason"] == "interrupted" for f in d["files"])'

    # The next run copies only what the interrupted one left.
    run publish "$project" -c release --bytes --report "$work/next.json"
    expect_status 0
    python3 - "$work/interrupted.json" "$work/next.json" <<'PY' || fail "the next run did not copy exactly what was left"
import json, sys
def written(path):
    return {f["path"] for f in json.load(open(path))["files"] if f["action"] in ("copied", "merged")}
before, after = written(sys.argv[1]), written(sys.argv[2])
sys.exit(0 if not before & after and len(before | after) == 18 else 1)
PY
    for i in 1 2 3 4; do cmp -s "$shop/tools/big$i.bin" "$release/backend/tools/big$i.bin" || fail "big$i.bin differs"; done
    run publish "$project" -c release --bytes
    expect_out "Summary: 0 copied, 0 transformed, 16 up to date, 2 kept, "

    # SIGTERM the same way, with exit code 143.
    rm -rf "$shop/.deploy"
    interrupt_while_copying TERM
    expect_status 143
    expect_out "; interrupted"
    [ -z "$(find "$shop/.deploy" -name '~*')" ] || fail "a temporary file was left after SIGTERM"
    ;;

  quiet-and-verbose)
    # By default what changed and the summary, in sizes for people.
    run publish "$project" -c release
    expect_status 0
    expect_out "Copy "
    expect_no_out "Up to date "
    grep -qE '^Summary: 13 copied, 1 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; [0-9.]+ KiB copied in [0-9.]+ s \(' "$work/out" ||
      fail "the summary gives no size for people"
    run publish "$project" -c release
    expect_no_out "Copy "
    expect_no_out "Up to date "
    run publish "$project" -c release -v
    expect_out "Up to date "
    # Line ends aside (CR LF on Windows), no carriage return: no progress line in a file.
    if sed 's/\r$//' "$work/out.raw" | grep -q $'\r'; then fail "a progress line went into a file"; fi

    rm -rf "$shop/.deploy"
    run publish "$project" -c release -v
    expect_out "Copy "
    expect_out "index.html from "
    expect_no_out "Rule default found"

    run publish "$project" -c release --debug
    expect_out "Rule default found "
    expect_out "Up to date "

    echo "<configuration>" >"$shop/web/web.config.release.deploy"
    touch "$shop/web/web.config"
    run publish "$project" -c release -q
    expect_status 3
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "-q showed more than the error line"
    expect_out "The configuration file "
    expect_out "web.config is not deployed."
    ;;

  check)
    for configuration in "-c release" "" "-c default" "-c Default"; do
      # shellcheck disable=SC2086
      run check "$project" $configuration
      expect_status 0
      [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "the example's deploy file warns: $configuration"
    done
    # "default" is the configuration of a run without -c, for publish too.
    run publish "$project" -c default
    expect_status 0
    expect_out "Configuration: default ------"
    rm -rf "$shop/.deploy"

    sed -i 's/exclude="web/exlude="web/; s/ignore-assets="yes"/Ignore-Assets="yes"/' "$shop/shop.release.deploy"
    sed -i 's/LICENSE.txt/LICENCE.txt/' "$shop/shop.release.deploy"
    touch "$shop/web/web.config.staging.deploy"
    before="$(listing)"
    run check "$project" -c release
    expect_status 4
    [ "$(listing)" = "$before" ] || fail "check changed the disk"
    expect_out 'shop.release.deploy:8:13: warning[unmatched-pattern]: pattern "LICENCE.txt" of include matches no file'
    expect_out 'shop.release.deploy:9:13: warning[unknown-attribute]: unknown attribute "exlude" of Target; did you mean "exclude"?'
    expect_out 'shop.release.deploy:19:39: warning[unknown-attribute]: unknown attribute "Ignore-Assets" of Target; did you mean "ignore-assets"?'
    expect_out 'web.config.staging.deploy: warning[unused-transform]: transform file "web.config.staging.deploy" is used by no configuration: there is no deploy file shop.staging.deploy'
    [ "$(wc -l <"$work/out")" -eq 4 ] || fail "check shows more than the four warnings"
    expect_no_path "$shop/.deploy"

    # Findings are silenced by their codes: on the command line, or by a
    # comment of the deploy file on the element's line or the line before.
    run check "$project" -c release --ignore unmatched-pattern --ignore unused-transform
    expect_status 4
    expect_no_out "warning[unmatched-pattern]"
    [ "$(wc -l <"$work/out")" -eq 2 ] || fail "--ignore left out other findings"
    sed -i '19i\    <!-- deploycore: ignore unknown-attribute -->' "$shop/shop.release.deploy"
    run check "$project" -c release --ignore unmatched-pattern --ignore unused-transform
    expect_status 4
    expect_out 'shop.release.deploy:9:13: warning[unknown-attribute]: unknown attribute "exlude"'
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "the comment silenced nothing, or too much"
    run check "$project" -c release --ignore no-such-code
    expect_status 2
    expect_err "no-such-code"

    run check "$project" -c staging
    expect_status 2
    expect_err "no deploy file"

    # A build result the model lists and the disk lacks fails the publication.
    mv "$shop/build/service/Shop.Service.dll" "$work/Shop.Service.dll"
    run check "$project" -c release --ignore unmatched-pattern --ignore unused-transform
    expect_status 1
    expect_out "error[missing-build-result]: the build result "
    expect_out "Shop.Service.dll\" of target \"service\" is missing or is a folder; publishing keeps its published copy and fails it"
    mv "$work/Shop.Service.dll" "$shop/build/service/Shop.Service.dll"

    # A platform folder that no platform names any more stays published and
    # is never cleaned: check says so, publish --prune removes it.
    mkdir -p "$release/oldsite/css" "$release/frontend"
    echo old >"$release/oldsite/css/site.css"
    run check "$project" -c release --ignore unmatched-pattern --ignore unused-transform --ignore unknown-attribute
    expect_status 4
    expect_out 'warning[stale-platform-folder]: the folder "oldsite" is the destination of no platform of the deploy file'
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "a platform's own folder was taken for stale"
    run publish "$project" -c release --prune --dry-run
    expect_status 0
    expect_err "would remove "
    [ -f "$release/oldsite/css/site.css" ] || fail "--dry-run pruned"
    run publish "$project" -c release --prune
    expect_status 0
    expect_err "removed "
    expect_no_path "$release/oldsite"
    expect_file "$release/frontend/web/index.html"
    run check "$project" -c release --ignore unmatched-pattern --ignore unused-transform --ignore unknown-attribute
    expect_status 0
    echo "<Deploy><Platform" >"$shop/shop.release.deploy"
    run check "$project" -c release
    expect_status 1
    expect_out "shop.release.deploy:1:18: error[malformed-deploy-file]: the deploy file can not be read"
    ;;

  publish-strict)
    run publish "$project" -c release --strict
    expect_status 0
    [ ! -s "$work/err" ] || fail "publishing the example warned"
    rm -rf "$shop/.deploy"

    sed -i 's/exclude="web/exlude="web/' "$shop/shop.release.deploy"
    run publish "$project" -c release --strict
    expect_status 4
    expect_err 'shop.release.deploy:9:13: warning[unknown-attribute]: unknown attribute "exlude" of Target; did you mean "exclude"?'
    expect_err "the deploy file check found 1 warning; nothing was published (--strict)"
    [ ! -s "$work/out" ] || fail "a run stopped by --strict wrote to standard output"
    expect_no_path "$shop/.deploy"

    # Without --strict the warnings come first and the library ignores the name.
    run publish "$project" -c release
    expect_status 0
    expect_err 'unknown attribute "exlude" of Target'
    expect_file "$release/frontend/web/notes.md"
    run -q publish "$project" -c release
    expect_status 0
    [ ! -s "$work/err" ] || fail "-q showed the warnings"
    run -q publish "$project" -c release --strict
    expect_status 4
    expect_err 'unknown attribute "exlude" of Target'

    # Warnings that need the files come after the run, from what it collected
    # and planned, with the text and place check gives them; the report holds
    # the check's warnings in the check's order.
    sed -i 's/LICENSE.txt/LICENCE.txt/' "$shop/shop.release.deploy"
    touch "$shop/web/web.config.staging.deploy"
    run check "$project" -c release --report "$work/check.json"
    expect_status 4
    cp "$work/out" "$work/check.out"
    rm -rf "$shop/.deploy"
    run publish "$project" -c release --report "$work/publish.json"
    expect_status 0
    grep -E ': (warning|error)\[' "$work/err" | LC_ALL=C sort >"$work/publish.warnings"
    diff <(LC_ALL=C sort "$work/check.out") "$work/publish.warnings" ||
      fail "publish warned otherwise than check"
    expect_err 'shop.release.deploy:8:13: warning[unmatched-pattern]: pattern "LICENCE.txt" of include matches no file'
    [ "$(grep -nF 'warning[unmatched-pattern]: pattern "LICENCE.txt"' "$work/err" | cut -d: -f1)" -gt \
      "$(grep -nF 'warning[unknown-attribute]: unknown attribute "exlude"' "$work/err" | cut -d: -f1)" ] ||
      fail "the warning about the files came before the run's"
    python3 - "$work/check.json" "$work/publish.json" <<'PY' || fail "the reports' warnings differ"
import json, sys
sys.exit(0 if json.load(open(sys.argv[1]))["warnings"] == json.load(open(sys.argv[2]))["warnings"] else 1)
PY
    # --strict checks the files before anything changes.
    rm -rf "$shop/.deploy"
    run publish "$project" -c release --strict
    expect_status 4
    expect_err 'shop.release.deploy:8:13: warning[unmatched-pattern]: pattern "LICENCE.txt" of include matches no file'
    expect_err 'web.config.staging.deploy: warning[unused-transform]: transform file'
    expect_no_path "$shop/.deploy"
    # A run that stops before it planned every target walks the files for them.
    sed -i 's/deploy="all"/deploy="Everything"/' "$shop/shop.release.deploy"
    run publish "$project" -c release
    expect_status 1
    expect_err 'shop.release.deploy:8:13: warning[unmatched-pattern]: pattern "LICENCE.txt" of include matches no file'
    expect_err 'web.config.staging.deploy: warning[unused-transform]: transform file'
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok ($case_name)"
