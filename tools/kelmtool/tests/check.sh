# Sourced by the kelmtool test scripts: `check RC EXPECTED ARGS...` runs "$tool" ARGS and
# compares exit code and whole output; failures are counted in $failures.
failures=0

check() {
  expected_rc=$1; expected=$2; shift 2
  actual=$("$tool" "$@" 2>&1); rc=$?
  if [ "$rc" != "$expected_rc" ] || [ "$actual" != "$expected" ]; then
    echo "FAIL: kelmtool $* (exit $rc)"; echo "--- expected"; echo "$expected"; echo "--- actual"; echo "$actual"
    failures=$((failures + 1))
  fi
}
