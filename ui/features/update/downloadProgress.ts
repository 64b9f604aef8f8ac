// What the update window shows of a download.
export interface DownloadState {
  percent: number;
  receivedMb: number;
  totalMb: number;
}

export const initialDownloadState: DownloadState = { percent: 0, receivedMb: 0, totalMb: 0 };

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
  };
}

export function applyDownloadFinish(state: DownloadState): DownloadState {
  return { ...state, percent: 100 };
}

// The download is complete, and the restart offered, once every byte has arrived: by the last
// progress report or by "DownloadFinish", whichever comes first.
export const downloadComplete = (state: DownloadState) => state.percent >= 100;

