// What a window without its show yet says over whatever it shows meanwhile (the document window
// shows its script at once), so that it is never taken for a show without cues: that the show is
// still coming, once that takes longer than a moment, or that it could not be read, with Retry.
import { Alert, Button, CircularProgress } from "@mui/material";
import { useEffect, useState } from "react";

export type LoadFailure = { text: string; retry: () => void };

export const LOADING_NOTICE_DELAY_MS = 1500;
const noticeSx = { position: "fixed", top: 16, left: "50%", transform: "translateX(-50%)", zIndex: 2000, boxShadow: 3 } as const;

export function ShowStartNotice({ failure, loading }: { failure: LoadFailure | null; loading: boolean }) {
  if (failure) {
    return (
      <Alert severity="error" data-testid="show-load-failure" sx={noticeSx}
        action={<Button color="inherit" size="small" onClick={() => failure.retry()}>Retry</Button>}>
        {failure.text}
      </Alert>
    );
  }
  return loading ? <ShowLoading /> : null;
}

function ShowLoading() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), LOADING_NOTICE_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  if (!shown) return null;
  return (
    <Alert severity="info" data-testid="show-loading" icon={<CircularProgress size={20} />} sx={noticeSx}>
      Loading the show...
    </Alert>
  );
}
