// The outline of a rectangle with rounded corners as SVG path data, for the preview and the
// export alike (radius 0: a plain rectangle; `rightRadius` apart for a tab that is square on its
// right side). Radii too large for the box shrink together, as CSS shrinks them.
export function roundedRectPath(x: number, y: number, w: number, h: number, r: number, rightRadius = r): string {
  const fit = (length: number, sum: number) => (sum > 0 ? length / sum : Infinity);
  const f = Math.max(0, Math.min(1, fit(w, r + rightRadius), fit(h, 2 * r), fit(h, 2 * rightRadius)));
  const k = Math.max(0, r * f);
  const j = Math.max(0, rightRadius * f);
  return `M ${x + k} ${y} L ${x + w - j} ${y} Q ${x + w} ${y} ${x + w} ${y + j} L ${x + w} ${y + h - j} Q ${x + w} ${y + h} ${x + w - j} ${y + h} ` +
    `L ${x + k} ${y + h} Q ${x} ${y + h} ${x} ${y + h - k} L ${x} ${y + k} Q ${x} ${y} ${x + k} ${y} Z`;
}
