// One fake shell per test, the set-up every page test file needs around `installFakeShell`: after
// each test the rendered page is unmounted and the shell taken away, so that no test meets the
// window, the bridge or the answers of the test before it.
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { installFakeShell, type FakeShell } from "./fakeShell";

export interface FakeShellPerTest {
  /** Installs this test's shell, in place of one it installed before. */
  install(options?: Parameters<typeof installFakeShell>[0]): FakeShell;
  /** The shell this test installed. */
  current(): FakeShell;
}

/** Call once per file or `describe` block, outside the tests. */
export function fakeShellPerTest(): FakeShellPerTest {
  let shell: FakeShell | null = null;
  afterEach(() => {
    cleanup();
    shell?.uninstall();
    shell = null;
  });
  return {
    install(options) {
      shell?.uninstall();
      shell = installFakeShell(options);
      return shell;
    },
    current() {
      if (!shell) throw new Error("No fake shell is installed in this test");
      return shell;
    },
  };
}
