// The category of a row in edit mode: a plain button with the short hand; the list of categories
// mounts when it is opened.
import { Menu, MenuItem } from "@mui/material";
import { useState } from "react";
import type { CueState } from "../cues/cueTypes";
import { changeCueCategory } from "../cueEditing/categoryChange";
import { useCueCategories } from "../cueEditing/expandedEditor/ExpandedCueEditor";
import { PlainIcon } from "../cueEditing/plainControls/plainIcons";

function CategoryMenu({ anchor, cue, onClose }: { anchor: HTMLElement; cue: CueState; onClose(): void }) {
  const categories = useCueCategories();
  return (
    <Menu open anchorEl={anchor} onClose={onClose}>
      {categories.map((category) => (
        <MenuItem
          key={category.id}
          selected={category.id === cue.cueCategory}
          onClick={() => {
            changeCueCategory(cue.id, category.id);
            onClose();
          }}
        >
          {category.shortHand}
        </MenuItem>
      ))}
    </Menu>
  );
}

export function CategoryButton({ cue, shortHand }: { cue: CueState; shortHand: string }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  return (
    <>
      <button type="button" className="wf-select" aria-label="Cue category" aria-haspopup="listbox" onClick={(event) => setAnchor(event.currentTarget)}>
        <span className="TableCategoryShortHand" style={{ overflow: "hidden", textOverflow: "ellipsis" }}>{shortHand || "??"}</span>
        <PlainIcon name="dropDown" />
      </button>
      {anchor && <CategoryMenu anchor={anchor} cue={cue} onClose={() => setAnchor(null)} />}
    </>
  );
}
