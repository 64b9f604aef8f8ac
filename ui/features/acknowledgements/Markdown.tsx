import { Link, Typography } from "@mui/material";
import { Fragment, useMemo, type ReactNode } from "react";
import { appInvoke } from "../../foundation/appInvoke";
import { parseMarkdown, type Inline } from "./markdownParser";

function renderInline(runs: Inline[]): ReactNode {
  return runs.map((run, i) => {
    switch (run.kind) {
      case "text":
        return <Fragment key={i}>{run.text}</Fragment>;
      case "strong":
        return <strong key={i}>{renderInline(run.children)}</strong>;
      case "emphasis":
        return <em key={i}>{renderInline(run.children)}</em>;
      case "link":
        return (
          <Link key={i} href={run.href} underline="none" color="primary"
            onClick={(e) => {
              e.preventDefault();
              appInvoke("open_external_url_command", { url: run.href });
            }}>
            {renderInline(run.children)}
          </Link>
        );
    }
  });
}

export function Markdown({ source }: { source: string }) {
  const blocks = useMemo(() => parseMarkdown(source), [source]);
  return (
    <>
      {blocks.map((block, i) => {
        if (block.kind === "heading")
          return <Typography key={i} variant={block.level === 2 ? "h5" : "h6"} sx={{ mt: 2 }}>{renderInline(block.children)}</Typography>;
        if (block.kind === "paragraph")
          return <Typography key={i} sx={{ fontSize: 13.5, lineHeight: 1.7, my: 1 }}>{renderInline(block.children)}</Typography>;
        return (
          <ul key={i} style={{ fontSize: 13.5, lineHeight: 1.7 }}>
            {block.items.map((item, j) => <li key={j}>{renderInline(item)}</li>)}
          </ul>
        );
      })}
    </>
  );
}
