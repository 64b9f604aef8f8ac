// What the update window shows of a download.
export interface DownloadState {
  percent: number;
  receivedMb: number;
  totalMb: number;
  // Only "DownloadFinish" says the package is complete; a progress report of 100 % does not,
  // so restarting before it would install half a package.
  finished: boolean;
}

export const initialDownloadState: DownloadState = { percent: 0, receivedMb: 0, totalMb: 0, finished: false };

const BYTES_PER_MB = 1048576;
const twoDecimals = (value: number) => Math.round(value * 100) / 100;

export interface DownloadProgressPayload {
  progressedSize?: number;
  totalSize?: number | null;
}

// A progress report without a total, or with a total of 0, says nothing about the share done.
export function applyDownloadProgress(state: DownloadState, payload: DownloadProgressPayload | null): DownloadState {
  const total = payload?.totalSize;
  const received = payload?.progressedSize;
  if (typeof total !== "number" || !(total > 0) || typeof received !== "number") return state;
  return {
    percent: (received / total) * 100,
    receivedMb: twoDecimals(received / BYTES_PER_MB),
    totalMb: twoDecimals(total / BYTES_PER_MB),
    finished: state.finished,
  };
}

export function applyDownloadFinish(state: DownloadState): DownloadState {
  return { ...state, percent: 100, finished: true };
}

