// The engine's WebAssembly module is loaded synchronously, while the script module that holds
// its glue is evaluated, so that the window replicas exist before any screen code runs: one
// synchronous GET, the body read as text in the user-defined character set (each character one
// byte), compiled and instantiated at once.

export interface SyncRequest {
  open(method: string, url: string, async: boolean): void;
  overrideMimeType(type: string): void;
  send(body: null): void;
  readonly status: number;
  readonly responseText: string;
}

export const USER_DEFINED_CHARSET = "text/plain; charset=x-user-defined";

// The body of a user-defined-charset answer as bytes: the engines map byte b to U+F700 + b for
// b >= 0x80, so the low eight bits of each character are the byte.
export function bytesOfUserDefinedText(text: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export function loadEngineModuleSync(
  url: string,
  imports: WebAssembly.Imports,
  makeRequest: () => SyncRequest = () => new XMLHttpRequest(),
): WebAssembly.Instance {
  const request = makeRequest();
  request.open("GET", url, false);
  request.overrideMimeType(USER_DEFINED_CHARSET);
  request.send(null);
  if (request.status !== 200 && request.status !== 0) throw new Error(`${url} answered ${request.status}`);
  const module = new WebAssembly.Module(bytesOfUserDefinedText(request.responseText));
  return new WebAssembly.Instance(module, imports);
}
