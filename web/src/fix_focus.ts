// Where an issue's Fix lands: once the step it opens is drawn, the field, Offer card input,
// picture role, upload or platform tile the issue is about is scrolled to, focused and lit
// for a moment.

import type { IssueTarget } from "./view";

// How long the landing place stays lit, and how long a Fix waits for its step to be drawn.
const HIGHLIGHT_MS = 1600;
const WAIT_MS = 3000;

// The panels of the steps by index.
const STEPS = ["platform", "product", "images", "preview"];

let pending: { target: IssueTarget; step: string; until: number } | null = null;

// Asks that `target` take the focus once step `step` (an index) shows it.
export function landOn(target: IssueTarget | undefined, step: number) {
  pending = target ? { target, step: STEPS[step] ?? "", until: Date.now() + WAIT_MS } : null;
}

// The element to focus and the one to light for `target`, when the page shows them.
function find(target: IssueTarget): [HTMLElement, HTMLElement] | null {
  const one = <E extends HTMLElement = HTMLElement>(selector: string) => document.querySelector<E>(selector);
  const key = CSS.escape(target.key);
  switch (target.kind) {
    case "field": {
      const box = one(`.field[data-field="${key}"]`);
      // The input; a locked field's lock button.
      const control = box?.querySelector<HTMLElement>("input, textarea") ?? box?.querySelector<HTMLElement>("button");
      return box && control ? [control, box] : null;
    }
    case "offer": {
      // The card opens first: a closed card's inputs take no focus.
      const card = one<HTMLDetailsElement>('[data-testid="offer-card"]');
      if (!card) return null;
      card.open = true;
      if (target.key === "variants") {
        const table = one('.variant-table');
        const control = table?.querySelector<HTMLElement>("tbody input") ?? one('[data-testid="variant-add-row"]');
        return table && control ? [control, table] : null;
      }
      const box = one(`.field[data-offer-field="${key}"]`);
      const control = box?.querySelector<HTMLElement>("input");
      return box && control ? [control, box] : null;
    }
    case "menu": {
      const box = one(`[data-testid="${key}"]`);
      const control = box?.querySelector<HTMLElement>("button");
      return box && control ? [control, box] : null;
    }
    case "role": {
      // The role's button on the first picture that does not hold it yet (else the first
      // picture's); with no pictures, the upload, lit with the role's counter.
      const buttons = Array.from(document.querySelectorAll<HTMLElement>(`.media-card .role[data-role="${key}"]`));
      const button = buttons.find((b) => b.getAttribute("aria-pressed") !== "true") ?? buttons[0];
      if (button) return [button, button];
      const upload = one('[data-testid="choose-files"]');
      const counter = one(`.counter-chip[data-role="${key}"]`);
      return upload ? [upload, counter ?? upload] : null;
    }
    case "upload": {
      const upload = one('[data-testid="choose-files"]');
      return upload ? [upload, upload.closest<HTMLElement>(".drop-box") ?? upload] : null;
    }
    case "tile": {
      const tile = target.key ? one(`.tile[data-platform="${key}"]`) : one(".platform-grid .tile");
      const cell = tile?.querySelector<HTMLElement>("button:not([disabled])");
      if (tile && cell) return [cell, tile];
      const scope = one(".scope-control button");
      return scope ? [scope, scope] : null;
    }
  }
  return null;
}

// Called after every drawing: lands a waiting Fix once its place is drawn.
export function landPending() {
  if (!pending) return;
  if (Date.now() > pending.until) {
    pending = null;
    return;
  }
  const found = document.querySelector(`[data-step="${pending.step}"]`) ? find(pending.target) : null;
  if (!found) return;
  pending = null;
  const [control, lit] = found;
  lit.scrollIntoView({ block: "center" });
  control.focus({ preventScroll: true });
  lit.classList.add("fix-landed");
  window.setTimeout(() => lit.classList.remove("fix-landed"), HIGHLIGHT_MS);
}
