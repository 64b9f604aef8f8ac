import { useState } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { useAppEvent } from "../../foundation/useAppEvent";

export interface RecentFile {
  path: string;
  status: "exists" | "missing";
}

// The core's recent-files list, in its order: fetched once the change subscription is in
// place, replaced by every "RecentFilesChange".
export function useRecentFiles(): RecentFile[] {
  const [files, setFiles] = useState<RecentFile[]>([]);
  useAppEvent<RecentFile[] | null>(
    "RecentFilesChange",
    (e) => setFiles(Array.isArray(e.payload) ? e.payload : []),
    {},
    () => {
      appInvoke<RecentFile[]>("get_recent_file_paths").then((list) => {
        if (list !== null) setFiles(list);
      });
    },
  );
  return files;
}
