// Which platform the page runs on, from the shell's window information. Outside the shell
// every predicate is false.
import { isInShell as bridgeInShell, platform as bridgePlatform } from "../bridge/bridge";

export interface PlatformPredicates {
  isInShell: boolean;
  isMacOS: boolean;
  isWindows: boolean;
  isLinux: boolean;
  isIOS: boolean;
  isAndroid: boolean;
  isDesktop: boolean;
  isMobile: boolean;
  usesSeamlessTitleBar: boolean;
}

export function platformPredicates(inShell: boolean, name: string): PlatformPredicates {
  const is = (wanted: string) => inShell && name === wanted;
  const isMacOS = is("macos"), isWindows = is("windows"), isLinux = is("linux");
  const isIOS = is("ios"), isAndroid = is("android");
  const isDesktop = isMacOS || isWindows || isLinux;
  return {
    isInShell: inShell,
    isMacOS, isWindows, isLinux, isIOS, isAndroid, isDesktop,
    isMobile: isIOS || isAndroid,
    usesSeamlessTitleBar: isDesktop && !isWindows,
  };
}

export const platform: PlatformPredicates = platformPredicates(bridgeInShell(), bridgePlatform());
export const { isInShell, isMacOS, isWindows, isLinux, isIOS, isAndroid, isDesktop, isMobile, usesSeamlessTitleBar } = platform;

// The predicates as they stand now (tests change the shell's presence between calls).
export function currentPlatform(): PlatformPredicates {
  return platformPredicates(bridgeInShell(), bridgePlatform());
}
