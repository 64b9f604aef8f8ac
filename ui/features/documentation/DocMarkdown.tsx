// A manual page's Markdown as React elements (never as HTML): links to "#Page" move within the
// manual, widget pictures come from the built assets, the searched words are marked.
import { Box, Link, Typography } from "@mui/material";
import { useMemo, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { appInvoke } from "../../foundation/appInvoke";
import { highlightChildren } from "./highlight";

// The manual's pictures (`image/NAME` in a page), by file name, as the build names them: the
// widgets, shown small, and whole windows of the program, shown across the page.
const byFileName = (modules: Record<string, string>): Record<string, string> =>
  Object.fromEntries(Object.entries(modules).map(([path, url]) => [path.slice(path.lastIndexOf("/") + 1), url]));
export const WIDGET_PICTURES = byFileName(
  import.meta.glob<string>("../../assets/widgets/*.png", { eager: true, query: "?url", import: "default" }));
export const WINDOW_PICTURES = byFileName(
  import.meta.glob<string>("../../assets/manual/*.png", { eager: true, query: "?url", import: "default" }));

// A window at its own size, never wider than the page and framed, as it lies on the screen; a
// widget at a fixed share of the page.
function pictureStyle(name: string) {
  if (name in WINDOW_PICTURES) return { maxWidth: "100%", border: 1, borderColor: "divider" };
  return { width: name === "osc-log-widget.png" ? "50%" : "25%" };
}

export interface DocMarkdownProps {
  markdown: string;
  highlight: string;
  onNavigate: (pageId: string) => void;
}

// Tables (the OSC pages list addresses in them) and strikethrough, beyond plain Markdown.
const plugins = [remarkGfm];
const mono = "ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";

export function DocMarkdown({ markdown, highlight, onNavigate }: DocMarkdownProps) {
  const components = useMemo<Components>(() => {
    const marked = (children: ReactNode) => highlightChildren(children, highlight);
    return {
      p: ({ children }) => <Typography component="p" sx={{ mb: 2 }}>{marked(children)}</Typography>,
      li: ({ children }) => <li>{marked(children)}</li>,
      h1: ({ children }) => <Typography variant="h5" component="h2" sx={{ mt: 3, mb: 1 }}>{children}</Typography>,
      h2: ({ children }) => <Typography variant="h5" component="h2" sx={{ mt: 3, mb: 1 }}>{children}</Typography>,
      h3: ({ children }) => <Typography variant="h6" component="h3" sx={{ mt: 3, mb: 1 }}>{marked(children)}</Typography>,
      strong: ({ children }) => <strong>{marked(children)}</strong>,
      em: ({ children }) => <em>{marked(children)}</em>,
      pre: ({ children }) => <Box component="pre" sx={{ overflowX: "auto", mb: 2, "& code": { background: "none", p: 0 } }}>{marked(children)}</Box>,
      code: ({ children }) => (
        <Box component="code" sx={{ fontFamily: mono, fontSize: "0.875em", background: "rgba(255,255,255,0.08)", borderRadius: 1, px: "6px", py: "2px" }}>
          {marked(children)}
        </Box>
      ),
      a: ({ href = "", children }) => (
        <Link href={href} onClick={(e) => {
          e.preventDefault();
          if (href.startsWith("#")) {
            let id = href.slice(1);
            try {
              id = decodeURIComponent(id);
            } catch {
              return;
            }
            onNavigate(id);
          } else if (/^https?:\/\//.test(href)) {
            appInvoke("open_external_url_command", { url: href });
          }
        }}>
          {marked(children)}
        </Link>
      ),
      table: ({ children }) => (
        <Box sx={{ overflowX: "auto", mb: 2 }}>
          <Box component="table" sx={{ borderCollapse: "collapse", fontSize: "0.9rem", "& th, & td": { border: 1, borderColor: "divider", px: 1.5, py: 0.75, textAlign: "left", verticalAlign: "top" }, "& th": { bgcolor: "action.hover", fontWeight: 600 } }}>
            {children}
          </Box>
        </Box>
      ),
      td: ({ children }) => <td>{marked(children)}</td>,
      th: ({ children }) => <th>{marked(children)}</th>,
      img: ({ src = "", alt = "" }) => {
        const name = typeof src === "string" && src.startsWith("image/") ? src.slice("image/".length) : null;
        const picture = name !== null ? (WINDOW_PICTURES[name] ?? WIDGET_PICTURES[name]) : undefined;
        if (name === null || picture === undefined) return <img src={typeof src === "string" ? src : undefined} alt={alt} style={{ maxWidth: "100%" }} />;
        return (
          <Box component="img" src={picture} alt={alt}
            sx={{ display: "block", ...pictureStyle(name), mb: "24px", borderRadius: 1 }} />
        );
      },
    };
  }, [highlight, onNavigate]);
  return (
    <Box data-testid="doc-content" sx={{ overflowWrap: "anywhere", wordBreak: "break-word", pb: "100px" }}>
      <Markdown components={components} remarkPlugins={plugins} skipHtml>{markdown}</Markdown>
    </Box>
  );
}
