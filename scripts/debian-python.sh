# Sourced by scripts/build and scripts/test: every Python start, the tests' and Emscripten's
# (its em++, emcc and emar wrappers start `python3`), uses Debian's /usr/bin/python3. That is
# the interpreter the apt packages of scripts/apt-packages.txt are installed for, and a version
# manager's shim ahead of it in PATH (pyenv's is a shell script that runs pyenv) costs about a
# CPU-second per start: a WebAssembly build makes hundreds of them.
if [ -x /usr/bin/python3 ]; then
  export EMSDK_PYTHON=/usr/bin/python3
  PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v '/\.pyenv/' | paste -sd: -)
  export PATH
fi
