export const nonSelectableText = {
  userSelect: "none", MozUserSelect: "none", WebkitUserSelect: "none", msUserSelect: "none", cursor: "default",
} as const;

export const selectableText = {
  userSelect: "text", MozUserSelect: "text", WebkitUserSelect: "text", msUserSelect: "text",
} as const;
