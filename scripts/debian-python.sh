# Sourced by scripts/build and scripts/test: the tests' scripts and programs that start
# `python3` get Debian's /usr/bin/python3. That is the interpreter the apt packages of
# scripts/apt-packages.txt are installed for, and a version manager's shim ahead of it in PATH
# (pyenv's is a shell script that runs pyenv) costs about a CPU-second per start, which some
# tests pay dozens of times.
if [ -x /usr/bin/python3 ]; then
  PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v '/\.pyenv/' | paste -sd: -)
  export PATH
fi
